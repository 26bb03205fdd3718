// SPDX-License-Identifier: MIT
#include "toolkit/form_reader.h"

#include "toolkit/description/description_error.h"
#include "toolkit/description/form_parser.h"
#include "toolkit/form.h"
#include "toolkit/image.h"
#include "toolkit/label.h"
#include "toolkit/trackbar.h"

#include <memory>
#include <vector>

namespace toolkit {

namespace {

    template<class T> std::unique_ptr<TControl> Make(TComponent* owner)
    {
        return std::make_unique<T>(owner);
    }

    struct ComponentClass {
        std::string_view name;
        std::unique_ptr<TControl> (*make)(TComponent* owner);
    };

    // Every class a description may name.
    constexpr ComponentClass k_classes[] = {
        { "TImage", Make<TImage> },
        { "TLabel", Make<TLabel> },
        { "TTrackBar", Make<TTrackBar> },
    };

    // Applies a parsed description to the form as it is read, so that each setter
    // sees the properties before it in the stored order.
    class FormBuilder final : public DescriptionHandler {
    public:
        FormBuilder(TForm& form, std::string_view source)
            : m_form(form)
            , m_source(source)
            , m_target(&form)
        {
        }

        void BeginForm(const DescriptionWord& name, const DescriptionWord& class_name) override
        {
            if (class_name.text != m_form.ClassName())
                Fail(class_name,
                    "the description is of \"" + class_name.text + "\", not of "
                        + std::string(m_form.ClassName()));
            m_form.SetName(name.text);
        }

        void BeginChild(const DescriptionWord& name, const DescriptionWord& class_name) override
        {
            const ComponentClass* found = nullptr;
            for (const ComponentClass& c : k_classes) {
                if (c.name == class_name.text)
                    found = &c;
            }
            if (!found)
                Fail(class_name, "unknown class \"" + class_name.text + "\"");
            // Fields and handlers find components by name: a second one would take the first one's place.
            for (const auto& existing : m_form.Components()) {
                if (existing->Name() == name.text)
                    Fail(name, "a second component named \"" + name.text + "\"");
            }
            std::unique_ptr<TControl> made = found->make(&m_form);
            TControl* child = made.get();
            m_form.InsertComponent(std::move(made));
            child->SetName(name.text);
            if (!m_form.BindField(name.text, *child))
                Fail(name,
                    std::string(m_form.ClassName()) + " has no field \"" + name.text + "\" of class "
                        + class_name.text);
            child->SetParent(&m_form);
            m_children.push_back(child);
            m_target = child;
        }

        void Property(const DescriptionWord& name, PropertyValue& value) override
        {
            TForm& form = m_form;
            value.SetHandlerLookup([&form](std::string_view handler) { return form.MethodAddress(handler); });
            m_target->SetProperty(name.text, value);
        }

        void EndChild() override { m_target = &m_form; }

        void EndForm() override
        {
            for (TControl* child : m_children)
                child->Loaded();
            m_form.Loaded();
        }

    private:
        [[noreturn]] void Fail(const DescriptionWord& at, const std::string& what) const
        {
            throw DescriptionError(m_source, at.line, what);
        }

        TForm& m_form;
        std::string_view m_source;
        TComponent* m_target;
        std::vector<TControl*> m_children;
    };

}

void ReadForm(TForm& form, std::string_view source_name, std::span<const uint8_t> text)
{
    FormBuilder builder(form, source_name);
    ParseFormDescription(source_name, { reinterpret_cast<const char*>(text.data()), text.size() }, builder);
}

}
