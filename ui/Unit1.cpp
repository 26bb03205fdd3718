// SPDX-License-Identifier: MIT
#include "ui/Unit1.h"

#include "toolkit/component_classes.h"
#include "toolkit/core/exception.h"

#include <string>
#include <type_traits>
#include <utility>

TForm1* Form1 = nullptr;

namespace {

// The fields the description binds by name. The handlers use every one: the
// description must have made them all, and an event it binds early must not
// run before they exist.
struct Field {
    std::string_view name;
    bool (*bind)(TForm1& form, TComponent& component);
    bool (*bound)(const TForm1& form);
};

template<auto member> constexpr Field MakeField(std::string_view name)
{
    return { name,
        [](TForm1& form, TComponent& component) {
            using Class = std::remove_pointer_t<std::remove_reference_t<decltype(form.*member)>>;
            form.*member = dynamic_cast<Class*>(&component);
            return form.*member != nullptr;
        },
        [](const TForm1& form) { return form.*member != nullptr; } };
}

constexpr Field k_fields[] = {
    MakeField<&TForm1::Image1>("Image1"),
    MakeField<&TForm1::TrackBar1>("TrackBar1"),
    MakeField<&TForm1::Label1>("Label1"),
};

constexpr std::pair<std::string_view, void (TForm1::*)(TObject*)> k_handlers[] = {
    { "TrackBar1Change", &TForm1::TrackBar1Change },
    { "Image1Click", &TForm1::Image1Click },
    { "FormShow", &TForm1::FormShow },
};

// The first field the description has not made yet, or null.
const char* MissingField(const TForm1& form)
{
    for (const Field& field : k_fields) {
        if (!field.bound(form))
            return field.name.data();
    }
    return nullptr;
}

}

TForm1::TForm1(TComponent* owner)
    : TForm(owner)
{
    // The classes of the fields, which the description creates by name.
    toolkit::RegisterClasses<TImage, TTrackBar, TLabel>();
    ReadDescription();
    if (const char* missing = MissingField(*this))
        throw Exception("Form description TFORM1 has no " + std::string(missing));
}

TNotifyEvent TForm1::MethodAddress(std::string_view name)
{
    for (const auto& entry : k_handlers) {
        if (entry.first != name)
            continue;
        std::string_view handler_name = entry.first;
        void (TForm1::*handler)(TObject*) = entry.second;
        return [this, handler, handler_name](TObject* sender) {
            if (const char* missing = MissingField(*this))
                throw Exception("Form description TFORM1: " + std::string(handler_name) + " runs before "
                    + missing + " has been read");
            (this->*handler)(sender);
        };
    }
    return {};
}

bool TForm1::BindField(std::string_view name, TComponent& component)
{
    for (const Field& field : k_fields) {
        if (field.name == name)
            return field.bind(*this, component);
    }
    return false;
}

void TForm1::TrackBar1Change(TObject*)
{
    Image1->SetWidth(TrackBar1->Position());
    Image1->SetHeight(TrackBar1->Position());
}

void TForm1::Image1Click(TObject*)
{
}

void TForm1::FormShow(TObject*)
{
    TrackBar1->SetPosition(Image1->Width());
    TrackBar1->SetPosition(Image1->Height());
}
