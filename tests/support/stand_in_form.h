// SPDX-License-Identifier: MIT
#pragma once

// A form with the main window's class name, fields and handler names, built
// from any text: the reader's tests and its fuzz target use it in place of the
// real window, whose handlers need a complete description.

#include "toolkit/component_classes.h"
#include "toolkit/form.h"
#include "toolkit/image.h"
#include "toolkit/label.h"
#include "toolkit/trackbar.h"

#include <type_traits>

namespace test_support {

class TStandInForm : public TForm {
public:
    explicit TStandInForm(TComponent* owner)
        : TForm(owner)
    {
        toolkit::RegisterClasses<TImage, TTrackBar, TLabel>();
    }
    TImage* Image1 { nullptr };
    TTrackBar* TrackBar1 { nullptr };
    TLabel* Label1 { nullptr };
    /// How often a bound handler ran.
    int handled { 0 };

    std::string_view ClassName() const override { return "TForm1"; }
    TNotifyEvent MethodAddress(std::string_view name) override
    {
        if (name == "TrackBar1Change" || name == "Image1Click" || name == "FormShow")
            return [this](TObject*) { ++handled; };
        return {};
    }
    bool BindField(std::string_view name, TComponent& component) override
    {
        auto bind = [&](auto*& field) {
            field = dynamic_cast<std::remove_reference_t<decltype(field)>>(&component);
            return field != nullptr;
        };
        if (name == "Image1")
            return bind(Image1);
        if (name == "TrackBar1")
            return bind(TrackBar1);
        if (name == "Label1")
            return bind(Label1);
        return false;
    }
};

}
