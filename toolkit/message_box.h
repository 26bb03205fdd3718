#pragma once

#include "toolkit/form.h"

/// The modal error box: a stop sign, the message and an OK button that Enter,
/// Space and Escape press too.
class TMessageForm : public TForm {
public:
    explicit TMessageForm(TComponent* owner);

    /// Shows the box over the active window and returns when it is closed.
    static void Show(const std::string& caption, const std::string& text);

    const std::string& Text() const { return m_text; }

protected:
    void Paint(TCanvas& canvas) override;

private:
    class Button;
    void Layout(const std::string& caption, const std::string& text);

    std::string m_text;
    platform::Size m_text_extent;
    Button* m_button { nullptr };
};
