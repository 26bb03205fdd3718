/*
 * Gives the fuzz targets a shared application on the headless backend and a form that stands in
 * for the main window. The form reports TForm1 as its class name. BindField keeps only components
 * named Image1, TrackBar1 or Label1. MethodAddress gives three handler names a handler that does
 * nothing.
 */
#pragma once

// What the fuzz targets share: an application on the headless backend, and a
// form with the main window's fields and handlers, built from any text.

#include "platform/headless/headless_display.h"
#include "toolkit/application.h"
#include "toolkit/form.h"
#include "toolkit/image.h"
#include "toolkit/label.h"
#include "toolkit/trackbar.h"

#include <memory>

namespace fuzz {

inline TApplication& Application()
{
    // Made on the first call and never deleted, so every later run of a target reuses the same
    // application.
    static TApplication* application
        = new TApplication(std::make_unique<platform::HeadlessDisplay>(), "/usr/bin/zoom");
    return *application;
}

class TFuzzForm : public TForm {
public:
    using TForm::TForm;
    TImage* Image1 { nullptr };
    TTrackBar* TrackBar1 { nullptr };
    TLabel* Label1 { nullptr };

    std::string_view ClassName() const override { return "TForm1"; }
    TNotifyEvent MethodAddress(std::string_view name) override
    {
        if (name == "TrackBar1Change" || name == "Image1Click" || name == "FormShow")
            return [](TObject*) { };
        // Any other handler name gets an empty event.
        return {};
    }
    bool BindField(std::string_view name, TComponent& component) override
    {
        auto bind = [&](auto*& field) {
            // A component of the wrong type leaves the field null and makes BindField return
            // false.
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
