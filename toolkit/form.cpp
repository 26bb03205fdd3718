#include "toolkit/form.h"

#include "platform/keys.h"
#include "toolkit/application.h"
#include "toolkit/canvas.h"
#include "toolkit/exception.h"
#include "toolkit/form_reader.h"
#include "toolkit/property_value.h"
#include "toolkit/resources.h"
#include "toolkit/text.h"

#include <cairo.h>

#include <algorithm>
#include <cctype>

namespace {

// Multiplies and divides rounding to the nearest, halves away from zero.
int MulDiv(int value, int multiplier, int divider)
{
    int64_t product = int64_t(value) * multiplier;
    int64_t half = divider / 2;
    return int(product >= 0 ? (product + half) / divider : (product - half) / divider);
}

TColor ColorValue(const PropertyValue& value)
{
    auto color = ColorFromName(value.Identifier());
    if (!color)
        value.Fail("unknown colour \"" + value.Identifier() + "\"");
    return *color;
}

platform::ShowState ToShowState(TWindowState state)
{
    switch (state) {
    case wsMaximized:
        return platform::ShowState::Maximized;
    case wsMinimized:
        return platform::ShowState::Minimized;
    case wsNormal:
        break;
    }
    return platform::ShowState::Normal;
}

}

TForm::TForm(TComponent* owner)
    : TWinControl(owner)
    , m_damage(cairo_region_create())
{
    m_font.OnChange = [this] {
        for (TControl* control : Controls())
            control->FontChanged();
        InvalidateRect({ 0, 0, ClientWidth(), ClientHeight() });
    };
    m_horz_scroll_bar.OnScroll = [this] { InvalidateRect({ 0, 0, ClientWidth(), ClientHeight() }); };
    m_vert_scroll_bar.OnScroll = m_horz_scroll_bar.OnScroll;
    m_horz_scroll_bar.OnRepaint = [this] { InvalidateRect(m_horz_scroll_bar.BoundsRect()); };
    m_vert_scroll_bar.OnRepaint = [this] { InvalidateRect(m_vert_scroll_bar.BoundsRect()); };
    Application->AddForm(*this);
}

TForm::~TForm()
{
    Application->RemoveForm(*this);
    m_font.OnChange = nullptr;
    // The children go before the window, while the form can still take their notifications.
    while (!Controls().empty())
        Controls().back()->SetParent(nullptr);
    cairo_region_destroy(m_damage);
}

void TForm::SetCaption(std::string caption)
{
    m_caption = std::move(caption);
    if (m_window)
        m_window->SetTitle(m_caption);
}

void TForm::SetColor(TColor color)
{
    m_color = color;
    InvalidateRect({ 0, 0, ClientWidth(), ClientHeight() });
}

void TForm::SetAutoScroll(bool on)
{
    m_auto_scroll = on;
    UpdateScrollBars();
}

void TForm::SetActiveControl(TWinControl* control)
{
    if (control == m_active_control)
        return;
    TWinControl* previous = m_active_control;
    m_active_control = control;
    if (previous)
        previous->FocusChanged();
    if (control)
        control->FocusChanged();
}

void TForm::SetEnabled(bool enabled)
{
    m_enabled = enabled;
    if (!enabled)
        CancelCapture();
    if (m_window)
        m_window->SetInputEnabled(enabled);
}

void TForm::CreateHandle()
{
    if (m_window)
        return;
    platform::Window* owner = nullptr;
    if (m_window_kind == platform::WindowKind::Dialog) {
        TForm* over = Application->ActiveForm() ? Application->ActiveForm() : Application->MainForm();
        owner = over && over != this ? over->Handle() : nullptr;
    }
    m_window = Application->Display().CreateWindow(
        { .kind = m_window_kind, .owner = owner, .outer = BoundsRect() });
    m_window->SetTitle(m_caption);
    m_window->SetIcon(Application->Icon());
    UpdateScrollBars();
}

void TForm::Show()
{
    CreateHandle();
    // An error in the show handler is reported, and the window still comes up as the handler left it.
    try {
        DoShow();
    } catch (...) {
        Application->HandleException();
    }
    // Keys reach the first control even where nothing ever gives the window the focus.
    if (!m_active_control)
        FocusFirstControl();
    m_shown = true;
    m_window->Show(ToShowState(m_window_state));
    UpdateScrollBars();
    InvalidateRect({ 0, 0, ClientWidth(), ClientHeight() });
}

void TForm::DoShow()
{
    if (OnShow)
        OnShow(this);
}

void TForm::Hide()
{
    if (m_window)
        m_window->Hide();
    m_shown = false;
    m_active = false;
}

void TForm::Close()
{
    if (Application->MainForm() == this)
        Application->Terminate();
    else
        m_modal_result = mrCancel;
}

int TForm::ShowModal()
{
    TForm* previously_active = Application->ActiveForm();
    std::vector<TForm*> disabled;
    for (TForm* form : Application->Forms()) {
        if (form != this && form->Enabled()) {
            form->SetEnabled(false);
            disabled.push_back(form);
        }
    }
    m_modal_result = mrNone;
    Show();
    while (m_modal_result == mrNone && !Application->Terminated())
        Application->HandleMessage();
    Hide();
    for (TForm* form : disabled)
        form->SetEnabled(true);
    if (previously_active && previously_active->Handle())
        previously_active->Handle()->Activate();
    return m_modal_result;
}

platform::Size TForm::ClientSize() const
{
    return m_window ? m_window->ClientSize() : platform::Size {};
}

platform::Point TForm::ScrollOffset() const
{
    return { m_horz_scroll_bar.Position(), m_vert_scroll_bar.Position() };
}

Rect TForm::ContentRect() const
{
    platform::Size client = ClientSize();
    int width = client.width - (m_vert_scroll_bar.Visible() ? TControlScrollBar::Thickness : 0);
    int height = client.height - (m_horz_scroll_bar.Visible() ? TControlScrollBar::Thickness : 0);
    return { 0, 0, std::max(0, width), std::max(0, height) };
}

void TForm::UpdateScrollBars()
{
    if (!m_window)
        return;
    platform::Size extent;
    for (const TControl* control : Controls()) {
        if (control->Visible()) {
            extent.width = std::max(extent.width, control->BoundsRect().Right());
            extent.height = std::max(extent.height, control->BoundsRect().Bottom());
        }
    }
    platform::Size client = ClientSize();
    constexpr int t = TControlScrollBar::Thickness;
    ScrollBarsNeeded need = m_auto_scroll ? NeededScrollBars(extent, client, t) : ScrollBarsNeeded {};
    ScrollBarsNeeded had { m_horz_scroll_bar.Visible(), m_vert_scroll_bar.Visible() };
    int content_width = client.width - (need.vertical ? t : 0);
    int content_height = client.height - (need.horizontal ? t : 0);
    Rect old_horz = m_horz_scroll_bar.BoundsRect(), old_vert = m_vert_scroll_bar.BoundsRect();
    m_horz_scroll_bar.Layout(
        { 0, content_height, content_width, t }, extent.width, content_width, need.horizontal);
    m_vert_scroll_bar.Layout(
        { content_width, 0, t, content_height }, extent.height, content_height, need.vertical);
    if (need != had) {
        InvalidateRect({ 0, 0, client.width, client.height });
    } else {
        if (need.horizontal)
            InvalidateRect(old_horz), InvalidateRect(m_horz_scroll_bar.BoundsRect());
        if (need.vertical)
            InvalidateRect(old_vert), InvalidateRect(m_vert_scroll_bar.BoundsRect());
    }
}

void TForm::BoundsChanged()
{
    if (m_window)
        m_window->SetOuterBounds(BoundsRect());
}

void TForm::ControlBoundsChanged(TControl& control)
{
    // A control that hides while it holds the mouse stops what the mouse started.
    if (!control.Visible() && m_capture == &control)
        CancelCapture();
    UpdateScrollBars();
}

void TForm::ControlRemoved(TControl& control)
{
    if (m_capture == &control)
        CancelCapture();
    if (m_active_control == &control)
        m_active_control = nullptr;
    UpdateScrollBars();
}

void TForm::InvalidateRect(const Rect& area)
{
    Rect clipped = area.Intersected({ 0, 0, ClientWidth(), ClientHeight() });
    if (clipped.IsEmpty())
        return;
    cairo_rectangle_int_t r { clipped.x, clipped.y, clipped.width, clipped.height };
    cairo_region_union_rectangle(m_damage, &r);
}

void TForm::InvalidateControl(const TControl& control)
{
    if (&control == this) {
        InvalidateRect({ 0, 0, ClientWidth(), ClientHeight() });
        return;
    }
    platform::Point offset = ScrollOffset();
    InvalidateRect(control.BoundsRect().Translated(-offset.x, -offset.y).Intersected(ContentRect()));
}

void TForm::PaintInvalidated()
{
    if (!m_window || !m_shown || cairo_region_is_empty(m_damage))
        return;
    // The damage is taken before painting: a control that fails while painting is reported
    // once, not painted and reported again on every turn of the loop.
    std::unique_ptr<cairo_region_t, decltype(&cairo_region_destroy)> damage(m_damage, cairo_region_destroy);
    m_damage = cairo_region_create();
    platform::PixelBuffer buffer = m_window->BackBuffer();
    int count = cairo_region_num_rectangles(damage.get());
    for (int i = 0; i < count; ++i) {
        cairo_rectangle_int_t r;
        cairo_region_get_rectangle(damage.get(), i, &r);
        PaintArea(buffer, { r.x, r.y, r.width, r.height });
    }
    for (int i = 0; i < count; ++i) {
        cairo_rectangle_int_t r;
        cairo_region_get_rectangle(damage.get(), i, &r);
        m_window->Present({ r.x, r.y, r.width, r.height });
    }
}

void TForm::PaintArea(const platform::PixelBuffer& buffer, const Rect& area)
{
    TCanvas canvas(buffer, area, Application->Display().Depth());
    Paint(canvas);
}

void TForm::Paint(TCanvas& canvas)
{
    Rect content = ContentRect();
    platform::Point offset = ScrollOffset();
    {
        TCanvas view(canvas, content);
        Rect visible = view.ClipRect();
        // The background only where no opaque control covers it.
        cairo_region_t* background = cairo_region_create_rectangle(std::array {
            cairo_rectangle_int_t {
                visible.x, visible.y, visible.width, visible.height } }.data());
        for (const TControl* control : Controls()) {
            if (control->Visible() && control->IsOpaque()) {
                Rect r = control->BoundsRect().Translated(-offset.x, -offset.y);
                cairo_rectangle_int_t cr { r.x, r.y, r.width, r.height };
                cairo_region_subtract_rectangle(background, &cr);
            }
        }
        for (int i = 0, n = cairo_region_num_rectangles(background); i < n; ++i) {
            cairo_rectangle_int_t r;
            cairo_region_get_rectangle(background, i, &r);
            view.FillRect({ r.x, r.y, r.width, r.height }, m_color);
        }
        cairo_region_destroy(background);

        for (TControl* control : Controls()) {
            Rect r = control->BoundsRect().Translated(-offset.x, -offset.y);
            if (!control->Visible() || r.Intersected(visible).IsEmpty())
                continue;
            TCanvas part(view, r);
            control->Paint(part);
        }
    }
    for (const TControlScrollBar* bar : { &m_horz_scroll_bar, &m_vert_scroll_bar }) {
        if (bar->Visible()) {
            TCanvas part(canvas, bar->BoundsRect());
            bar->Paint(part);
        }
    }
    if (m_horz_scroll_bar.Visible() && m_vert_scroll_bar.Visible())
        canvas.FillRect(
            { content.Right(), content.Bottom(), TControlScrollBar::Thickness, TControlScrollBar::Thickness },
            m_color);
}

void TForm::FocusFirstControl()
{
    TWinControl* first = nullptr;
    for (TControl* control : Controls()) {
        auto* candidate = dynamic_cast<TWinControl*>(control);
        if (candidate && candidate->TabStop() && candidate->CanFocus()
            && (!first || candidate->TabOrder() < first->TabOrder()))
            first = candidate;
    }
    if (first)
        SetActiveControl(first);
}

void TForm::CancelCapture()
{
    if (m_capture)
        m_capture->CancelMode();
    if (m_bar_capture)
        m_bar_capture->MouseUp();
    ReleaseCapture();
}

void TForm::ReleaseCapture()
{
    m_capture = nullptr;
    m_bar_capture = nullptr;
    m_buttons_down = 0;
}

void TForm::HandleEvent(const platform::Event& event)
{
    using platform::EventKind;
    switch (event.kind) {
    case EventKind::KeyDown:
    case EventKind::KeyUp:
        if (!m_enabled || !m_active_control)
            return;
        if (event.kind == EventKind::KeyDown)
            m_active_control->KeyDown(event.key, event.modifiers);
        else
            m_active_control->KeyUp(event.key, event.modifiers);
        return;
    case EventKind::ButtonDown:
    case EventKind::ButtonUp:
    case EventKind::Motion:
        if (m_enabled)
            HandleMouse(event);
        return;
    case EventKind::Expose:
        InvalidateRect(event.area);
        return;
    case EventKind::Resize:
        UpdateScrollBars();
        InvalidateRect({ 0, 0, event.size.width, event.size.height });
        return;
    case EventKind::CloseRequest:
        if (m_enabled)
            Close();
        return;
    case EventKind::FocusIn:
        m_active = true;
        Application->SetActiveForm(this);
        if (!m_active_control)
            FocusFirstControl();
        if (m_active_control)
            m_active_control->FocusChanged();
        return;
    case EventKind::FocusOut:
        m_active = false;
        CancelCapture();
        if (m_active_control)
            m_active_control->FocusChanged();
        return;
    }
}

void TForm::HandleWheel(const platform::Event& event)
{
    bool sideways
        = event.button >= platform::Button::WheelLeft || (event.modifiers & platform::Modifier::Shift);
    bool back = event.button == platform::Button::WheelUp || event.button == platform::Button::WheelLeft;
    TControlScrollBar& bar = sideways ? m_horz_scroll_bar : m_vert_scroll_bar;
    if (bar.Visible())
        bar.ScrollBy((back ? -3 : 3) * TControlScrollBar::Increment * 2);
}

void TForm::HandleMouse(const platform::Event& event)
{
    using platform::EventKind;
    if (event.kind == EventKind::ButtonDown && event.button >= platform::Button::WheelUp) {
        HandleWheel(event);
        return;
    }
    platform::Point offset = ScrollOffset();
    auto local_to = [&](const TControl& control) {
        return Point { event.position.x + offset.x - control.Left(),
            event.position.y + offset.y - control.Top() };
    };
    auto local_to_bar = [&](const TControlScrollBar& bar) {
        return Point { event.position.x - bar.BoundsRect().x, event.position.y - bar.BoundsRect().y };
    };

    if (event.kind == EventKind::ButtonDown) {
        if (m_buttons_down == 0) {
            ReleaseCapture();
            for (TControlScrollBar* bar : { &m_horz_scroll_bar, &m_vert_scroll_bar }) {
                if (bar->Visible() && bar->BoundsRect().Contains(event.position))
                    m_bar_capture = bar;
            }
            if (!m_bar_capture && ContentRect().Contains(event.position)) {
                const auto& controls = Controls();
                for (auto it = controls.rbegin(); it != controls.rend(); ++it) {
                    if ((*it)->Visible()
                        && (*it)->BoundsRect().Contains(
                            { event.position.x + offset.x, event.position.y + offset.y })) {
                        m_capture = *it;
                        break;
                    }
                }
            }
        }
        m_buttons_down |= 1u << event.button;
        if (m_bar_capture) {
            if (event.button == platform::Button::Left)
                m_bar_capture->MouseDown(local_to_bar(*m_bar_capture));
        } else if (m_capture) {
            if (auto* focusable = dynamic_cast<TWinControl*>(m_capture); focusable && focusable->TabStop())
                focusable->SetFocus();
            // Focusing may have run handlers; only a control that is still captured gets the press.
            if (m_capture)
                m_capture->MouseDown(event.button, event.modifiers, local_to(*m_capture));
        }
        return;
    }
    if (event.kind == EventKind::Motion) {
        if (m_bar_capture)
            m_bar_capture->MouseMove(local_to_bar(*m_bar_capture));
        else if (m_capture)
            m_capture->MouseMove(event.modifiers, local_to(*m_capture));
        return;
    }
    m_buttons_down &= ~(1u << event.button);
    if (m_bar_capture) {
        if (event.button == platform::Button::Left)
            m_bar_capture->MouseUp();
    } else if (m_capture) {
        m_capture->MouseUp(event.button, event.modifiers, local_to(*m_capture));
    }
    if (m_buttons_down == 0)
        ReleaseCapture();
}

void TForm::ReadDescription()
{
    std::string name(ClassName());
    for (char& c : name)
        c = char(std::toupper(static_cast<unsigned char>(c)));
    ReadForm(*this, name, FindResource(name));
}

void TForm::SetProperty(std::string_view name, const PropertyValue& value)
{
    if (name == "Caption")
        SetCaption(value.String());
    else if (name == "Color")
        SetColor(ColorValue(value));
    else if (name == "Font.Charset")
        m_font.SetCharset(value.Enum<int>({ { "DEFAULT_CHARSET", DEFAULT_CHARSET }, { "ANSI_CHARSET", 0 } }));
    else if (name == "Font.Color")
        m_font.SetColor(ColorValue(value));
    else if (name == "Font.Height")
        m_font.SetHeight(value.Integer());
    else if (name == "Font.Name")
        m_font.SetName(value.String());
    else if (name == "Font.Style") {
        unsigned style = 0;
        for (const std::string& item : value.Set()) {
            style |= value.Element(item).Enum<unsigned>({ { "fsBold", fsBold }, { "fsItalic", fsItalic },
                { "fsUnderline", fsUnderline }, { "fsStrikeOut", fsStrikeOut } });
        }
        m_font.SetStyle(style);
    } else if (name == "OldCreateOrder")
        value.Boolean();
    else if (name == "OnShow")
        OnShow = value.Event();
    else if (name == "PixelsPerInch") {
        m_pixels_per_inch = value.Integer();
        if (m_pixels_per_inch <= 0)
            value.Fail("PixelsPerInch must be positive");
    } else if (name == "TextHeight") {
        m_text_height = value.Integer();
        if (m_text_height <= 0)
            value.Fail("TextHeight must be positive");
    } else if (name == "AutoScroll")
        SetAutoScroll(value.Boolean());
    else if (name == "WindowState")
        SetWindowState(value.Enum<TWindowState>(
            { { "wsNormal", wsNormal }, { "wsMinimized", wsMinimized }, { "wsMaximized", wsMaximized } }));
    else
        TWinControl::SetProperty(name, value);
}

void TForm::Loaded()
{
    int dpi = Application->Display().Dpi();
    if (dpi != m_pixels_per_inch)
        m_font.SetHeight(MulDiv(m_font.Height(), dpi, m_pixels_per_inch));
    int measured = ::TextHeight(m_font);
    if (measured != m_text_height) {
        ScaleControls(measured, m_text_height);
        m_text_height = measured;
    }
}

void TForm::ScaleControls(int multiplier, int divider)
{
    for (TControl* control : Controls()) {
        int left = MulDiv(control->Left(), multiplier, divider);
        int top = MulDiv(control->Top(), multiplier, divider);
        int right = MulDiv(control->BoundsRect().Right(), multiplier, divider);
        int bottom = MulDiv(control->BoundsRect().Bottom(), multiplier, divider);
        control->SetBounds(left, top, right - left, bottom - top);
        control->FontChanged();
    }
}
