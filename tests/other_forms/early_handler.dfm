object Form1: TForm1
  Caption = 'Form1'
  object TrackBar1: TTrackBar
    OnChange = TrackBar1Change
    Max = 1000
    Min = 10
  end
  object Image1: TImage
    Stretch = True
  end
  object Label1: TLabel
    Caption = 'the slider comes first'
  end
end
