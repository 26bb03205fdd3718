#include "ui/Unit1.h"

#include "toolkit/exception.h"

#include <string>
#include <utility>

TForm1* Form1 = nullptr;

namespace {

// The names the description may bind, and what they stand for.
template<class T> bool Bind(T*& field, TComponent& component)
{
    auto* typed = dynamic_cast<T*>(&component);
    field = typed;
    return typed != nullptr;
}

constexpr std::pair<std::string_view, bool (*)(TForm1&, TComponent&)> k_fields[] = {
    { "Image1", [](TForm1& form, TComponent& c) { return Bind(form.Image1, c); } },
    { "TrackBar1", [](TForm1& form, TComponent& c) { return Bind(form.TrackBar1, c); } },
    { "Label1", [](TForm1& form, TComponent& c) { return Bind(form.Label1, c); } },
};

constexpr std::pair<std::string_view, void (TForm1::*)(TObject*)> k_handlers[] = {
    { "TrackBar1Change", &TForm1::TrackBar1Change },
    { "Image1Click", &TForm1::Image1Click },
    { "FormShow", &TForm1::FormShow },
};

// The handlers use every field; the description must have made them all, and
// an event it binds early must not run before they exist.
const char* MissingField(const TForm1& form)
{
    if (!form.Image1)
        return "Image1";
    if (!form.TrackBar1)
        return "TrackBar1";
    if (!form.Label1)
        return "Label1";
    return nullptr;
}

}

TForm1::TForm1(TComponent* owner)
    : TForm(owner)
{
    ReadDescription();
    if (const char* missing = MissingField(*this))
        throw Exception("Form description TFORM1 has no " + std::string(missing));
}

TNotifyEvent TForm1::MethodAddress(std::string_view name)
{
    for (const auto& [handler_name, handler] : k_handlers) {
        if (handler_name != name)
            continue;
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
    for (const auto& [field_name, bind] : k_fields) {
        if (field_name == name)
            return bind(*this, component);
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
