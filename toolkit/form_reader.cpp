// SPDX-License-Identifier: MIT
#include "toolkit/form_reader.h"

#include "toolkit/component_classes.h"
#include "toolkit/core/overloaded.h"
#include "toolkit/description/description_error.h"
#include "toolkit/description/form_parser.h"
#include "toolkit/form.h"
#include "toolkit/property_table.h"

#include <limits>
#include <memory>
#include <vector>

namespace toolkit {

namespace {

    // Converts a stored value to the type its property's entry names, checks it against
    // the entry's limits and hands it to the setter; every complaint names the value's line.
    class PropertySetter {
    public:
        // Holds references to the name and value, not copies. A setter is therefore built and
        // applied within one call, while the parsed value it refers to is still alive.
        PropertySetter(
            TForm& form, std::string_view source, const std::string& name, const PropertyValue& value)
            : m_form(form)
            , m_source(source)
            , m_name(name)
            , m_value(value)
        {
        }

        // The name is looked up in the target's own property table, so one name can take different
        // types on different classes. The visit picks the converter from the entry's type. A
        // converter that refuses the value throws before the setter runs, so the property keeps
        // its old value.
        void Apply(TComponent& target) const
        {
            const Property* property = target.Properties().Find(m_name);
            if (!property)
                Fail("unknown property \"" + m_name + "\"");
            // Enumeration first reads the value as an identifier, so a string or integer is
            // refused as "needs an identifier" before the name list is searched.
            std::visit(
                Overloaded {
                    [&](const property::Integer& p) { p.set(target, Integer(p.range)); },
                    [&](const property::Boolean& p) { p.set(target, Boolean()); },
                    [&](const property::Identifier& p) { p.set(target, Identifier()); },
                    [&](const property::String& p) { p.set(target, String()); },
                    [&](const property::Enumeration& p) { p.set(target, Named(p.names, Identifier())); },
                    [&](const property::Set& p) { p.set(target, Members(p.names)); },
                    [&](const property::Colour& p) { p.set(target, Colour()); },
                    [&](const property::Binary& p) { p.set(target, Bytes()); },
                    [&](const property::Event& p) { p.set(target, Event()); },
                },
                property->type);
        }

    private:
        [[noreturn]] void Fail(const std::string& what) const
        {
            throw DescriptionError(m_source, m_value.line, what);
        }

        void Expect(PropertyValue::Kind kind, const char* expected) const
        {
            if (m_value.kind != kind)
                Fail(m_name + " needs " + expected);
        }

        int Integer(const IntRange& range) const
        {
            Expect(PropertyValue::Kind::Integer, "an integer");
            // The stored integer is 64-bit. It is first checked against int's limits, so
            // 3000000000 fails here as "out of range". Only an int goes on to the entry's own
            // range.
            int64_t stored = m_value.integer;
            if (stored < std::numeric_limits<int>::min() || stored > std::numeric_limits<int>::max())
                Fail("the integer " + std::to_string(stored) + " is out of range");
            int integer = int(stored);
            if (!range.Contains(integer)) {
                // An entry without a noun of its own is worded with the property name, e.g. "Width
                // must be positive".
                std::string noun = range.noun.empty() ? m_name : std::string(range.noun);
                // Each wording ends in Fail, which does not return, so no case runs into the next.
                switch (range.wording) {
                case IntRange::Wording::OutOfRange:
                    Fail(noun + " " + std::to_string(integer) + " is out of range");
                case IntRange::Wording::MustBePositive:
                    Fail(noun + " must be positive");
                }
            }
            return integer;
        }

        bool Boolean() const
        {
            Expect(PropertyValue::Kind::Identifier, "True or False");
            // Only the exact identifiers True and False are taken; "true" is refused, and so is a
            // quoted "True", as a string.
            if (m_value.text == "True")
                return true;
            if (m_value.text == "False")
                return false;
            Fail(m_name + " needs True or False, not \"" + m_value.text + "\"");
        }

        const std::string& Identifier() const
        {
            Expect(PropertyValue::Kind::Identifier, "an identifier");
            return m_value.text;
        }

        const std::string& String() const
        {
            Expect(PropertyValue::Kind::String, "a string");
            return m_value.text;
        }

        // Linear search of the entry's names with exact matching; the first entry with the name
        // wins.
        int Named(std::span<const NamedValue> names, const std::string& identifier) const
        {
            for (const NamedValue& named : names) {
                if (named.name == identifier)
                    return named.value;
            }
            Fail("unknown value \"" + identifier + "\"");
        }

        unsigned Members(std::span<const NamedValue> names) const
        {
            Expect(PropertyValue::Kind::Set, "a set");
            // Each member's value is ORed in as the bits themselves, not shifted. Values 1 and 4
            // give 5, a repeated member adds nothing, and an empty set gives 0.
            unsigned members = 0;
            for (const std::string& item : m_value.items)
                members |= unsigned(Named(names, item));
            return members;
        }

        TColor Colour() const
        {
            // Reuses Identifier, so a colour must be written as a name such as clBtnFace, and only
            // names ColorFromName lists are known.
            const std::string& name = Identifier();
            std::optional<TColor> colour = ColorFromName(name);
            if (!colour)
                Fail("unknown colour \"" + name + "\"");
            return *colour;
        }

        std::span<const uint8_t> Bytes() const
        {
            Expect(PropertyValue::Kind::Binary, "binary data");
            return m_value.bytes;
        }

        TNotifyEvent Event() const
        {
            const std::string& name = Identifier();
            // The handler is resolved through the form's method table at read time; a null result
            // means the form has no such method.
            TNotifyEvent handler = m_form.MethodAddress(name);
            if (!handler)
                Fail("the form has no handler \"" + name + "\"");
            return handler;
        }

        TForm& m_form;
        std::string_view m_source;
        const std::string& m_name;
        const PropertyValue& m_value;
    };

    // Applies a parsed description to the form as it is read, so that each setter
    // sees the properties before it in the stored order.
    class FormBuilder final : public DescriptionHandler {
    public:
        // The target starts as the form, so properties before any child apply to the form itself.
        FormBuilder(TForm& form, std::string_view source)
            : m_form(form)
            , m_source(source)
            , m_target(&form)
        {
        }

        void BeginForm(const DescriptionWord& name, const DescriptionWord& class_name) override
        {
            // Compared with the form's own class name, so a description read into another form
            // class fails before anything is set.
            if (class_name.text != m_form.ClassName())
                Fail(class_name,
                    "the description is of \"" + class_name.text + "\", not of "
                        + std::string(m_form.ClassName()));
            m_form.SetName(name.text);
        }

        void BeginChild(const DescriptionWord& name, const DescriptionWord& class_name) override
        {
            const ComponentClass* found = FindComponentClass(class_name.text);
            if (!found)
                Fail(class_name, "unknown class \"" + class_name.text + "\"");
            // Fields and handlers find components by name: a second one would take the first one's place.
            for (const auto& existing : m_form.Components()) {
                if (existing->Name() == name.text)
                    Fail(name, "a second component named \"" + name.text + "\"");
            }
            // The class's factory makes the control. Ownership passes to the form through
            // InsertComponent before the field check, so a failure after this point leaves the new
            // control among the form's components.
            std::unique_ptr<TControl> made = found->make(&m_form);
            TControl* child = made.get();
            m_form.InsertComponent(std::move(made));
            child->SetName(name.text);
            // Fails when the form has no field of that name to bind this control to; the class
            // name appears only in the message.
            if (!m_form.BindField(name.text, *child))
                Fail(name,
                    std::string(m_form.ClassName()) + " has no field \"" + name.text + "\" of class "
                        + class_name.text);
            // Every child gets the form itself as parent, whatever child was open before.
            child->SetParent(&m_form);
            // Kept for EndForm, in creation order.
            m_children.push_back(child);
            // From here until EndChild, properties go to this child.
            m_target = child;
        }

        void Property(const DescriptionWord& name, const PropertyValue& value) override
        {
            PropertySetter(m_form, m_source, name.text, value).Apply(*m_target);
        }

        // Always back to the form, not to an enclosing child.
        void EndChild() override { m_target = &m_form; }

        void EndForm() override
        {
            // Loaded runs only after every property of every component is set: children first in
            // creation order, then the form.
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
    // The bytes are viewed as chars without copying, so the text must stay alive through the
    // parse; the source name is carried into every error.
    ParseFormDescription(source_name, { reinterpret_cast<const char*>(text.data()), text.size() }, builder);
}

}
