object Form1: TForm1
  Left = 547
  Top = 132
  Width = 496
  Height = 486
  Caption = 'Form1'
  Color = clBtnFace
  Font.Charset = DEFAULT_CHARSET
  Font.Color = clWindowText
  Font.Height = -11
  Font.Name = 'MS Sans Serif'
  Font.Style = []
  OldCreateOrder = False
  OnShow = FormShow
  PixelsPerInch = 96
  TextHeight = 13
  object Image1: TImage
    Left = 96
    Top = 160
    Width = 169
    Height = 153
    Picture.Data = <TJPEGImage picture.jpg>
    Stretch = True
    OnClick = Image1Click
  end
  object Label1: TLabel
    Left = 96
    Top = 72
    Width = 201
    Height = 13
    Caption = '트랙바를 끌어주세요.'
  end
  object TrackBar1: TTrackBar
    Left = 88
    Top = 112
    Width = 177
    Height = 45
    Max = 1000
    Min = 10
    Orientation = trHorizontal
    Frequency = 1
    Position = 10
    SelEnd = 0
    SelStart = 0
    TabOrder = 0
    TickMarks = tmBottomRight
    TickStyle = tsAuto
    OnChange = TrackBar1Change
  end
end
