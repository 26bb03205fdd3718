object Form1: TForm1
  Caption = 'Form1'
  object Label1: TLabel
    Caption = 'no picture box'
  end
  object TrackBar1: TTrackBar
    Max = 1000
    Min = 10
    OnChange = TrackBar1Change
  end
end
