// SPDX-License-Identifier: MIT
#pragma once

#include "toolkit/form.h"
#include "toolkit/image.h"
#include "toolkit/label.h"
#include "toolkit/trackbar.h"

/// The main window: a picture box that the slider keeps square.
class TForm1 : public TForm {
public:
    // BindField sets these while the form description is read; the constructor throws if any is
    // still null.
    TImage* Image1 { nullptr };
    TTrackBar* TrackBar1 { nullptr };
    TLabel* Label1 { nullptr };

    // Found by name through MethodAddress. Each one throws if a field it uses is not yet bound.
    void TrackBar1Change(TObject* sender);
    void Image1Click(TObject* sender);
    void FormShow(TObject* sender);

    explicit TForm1(TComponent* owner);

    std::string_view ClassName() const override { return "TForm1"; }
    TNotifyEvent MethodAddress(std::string_view name) override;
    bool BindField(std::string_view name, TComponent& component) override;
};

extern TForm1* Form1;
