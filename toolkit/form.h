// SPDX-License-Identifier: MIT
#pragma once

#include "platform/backend.h"
#include "toolkit/graphics/font.h"
#include "toolkit/graphics/region.h"
#include "toolkit/scroll_bar.h"
#include "toolkit/win_control.h"

#include <memory>
#include <string>

enum TWindowState { wsNormal, wsMinimized, wsMaximized };

inline constexpr int mrNone = 0;
inline constexpr int mrOk = 1;
inline constexpr int mrCancel = 2;

/// A top-level window. Left, Top, Width and Height are its outer frame; the
/// children sit in the client area, scrolled by the two bars when AutoScroll is on.
class TForm : public TWinControl {
public:
    explicit TForm(TComponent* owner);
    ~TForm() override;

    /// The class name the form's description is stored under (upper-cased).
    virtual std::string_view ClassName() const { return "TForm"; }

    const std::string& Caption() const { return m_caption; }
    void SetCaption(std::string caption);
    TColor Color() const override { return m_color; }
    void SetColor(TColor color);
    const TFont& Font() const override { return m_font; }
    TFont& Font() { return m_font; }
    int PixelsPerInch() const { return m_pixels_per_inch; }
    int TextHeight() const { return m_text_height; }
    bool AutoScroll() const { return m_auto_scroll; }
    void SetAutoScroll(bool on);
    TWindowState WindowState() const { return m_window_state; }
    void SetWindowState(TWindowState state) { m_window_state = state; }

    int ClientWidth() const { return ClientSize().width; }
    int ClientHeight() const { return ClientSize().height; }
    TScrollBar& HorzScrollBar() { return m_horz_scroll_bar; }
    TScrollBar& VertScrollBar() { return m_vert_scroll_bar; }

    TWinControl* ActiveControl() const { return m_active_control; }
    void SetActiveControl(TWinControl* control);
    /// True while the window has the keyboard focus.
    bool Active() const { return m_active; }
    bool Enabled() const { return m_enabled; }
    void SetEnabled(bool enabled);

    /// Runs OnShow, then puts the window on the screen in its WindowState.
    void Show();
    void Hide();
    /// The main form ends the application; a modal form ends its modal loop.
    void Close();
    /// Shows the form and runs the loop until ModalResult is set; other forms take no input meanwhile.
    int ShowModal();
    int ModalResult() const { return m_modal_result; }
    void SetModalResult(int result) { m_modal_result = result; }

    /// Creates the native window, still hidden.
    void CreateHandle();
    platform::Window* Handle() const { return m_window.get(); }

    /// Marks part of the client area for repainting.
    void InvalidateRect(const Rect& client_area);
    void Invalidate() override;
    /// Paints what was invalidated into the back buffer and presents it.
    void PaintInvalidated();
    void HandleEvent(const platform::Event& event);
    /// Drops a mouse capture, cancelling what the captured control was doing.
    void CancelCapture();

    /// The handler with this name, for binding events read from the description.
    virtual TNotifyEvent MethodAddress(std::string_view) { return {}; }
    /// Stores the component in the field of that name; false when there is none.
    virtual bool BindField(std::string_view, TComponent&) { return false; }

    TForm* ParentForm() const override { return const_cast<TForm*>(this); }
    void SetProperty(std::string_view name, const PropertyValue& value) override;
    void Loaded() override;

    TNotifyEvent OnShow;

protected:
    /// Dialogs are created transient for the active form, with a fixed size.
    void SetWindowKind(platform::WindowKind kind) { m_window_kind = kind; }
    /// Reads the description stored under the upper-cased class name.
    void ReadDescription();
    virtual void DoShow();
    void BoundsChanged() override;
    void ControlBoundsChanged(TControl& control) override;
    void InvalidateChildArea(const TControl& child, const Rect& area) override;
    void Paint(TCanvas& canvas) override;

private:
    friend class TWinControl;
    void ControlRemoved(TControl& control);
    void ReleaseCapture();
    platform::Size ClientSize() const;
    Rect ContentRect() const;
    platform::Point ScrollOffset() const;
    /// The scroll bars stay where they are; every other child moves with the content.
    bool ScrollsWithContent(const TControl& control) const;
    /// Where the control lies in the client area now.
    Rect ClientBoundsOf(const TControl& control) const;
    void UpdateScrollBars();
    void ScaleControls(int multiplier, int divider);
    void FocusFirstControl();
    void HandleMouse(const platform::Event& event);
    void HandleWheel(const platform::Event& event);

    std::string m_caption;
    TColor m_color { clBtnFace };
    TFont m_font;
    int m_pixels_per_inch { 96 };
    int m_text_height { 13 };
    bool m_auto_scroll { true };
    TWindowState m_window_state { wsNormal };
    TScrollBar m_horz_scroll_bar { nullptr, TScrollBarKind::Horizontal };
    TScrollBar m_vert_scroll_bar { nullptr, TScrollBarKind::Vertical };

    platform::WindowKind m_window_kind { platform::WindowKind::Main };
    std::unique_ptr<platform::Window> m_window;
    toolkit::Region m_damage;
    bool m_shown { false };
    bool m_active { false };
    bool m_enabled { true };
    int m_modal_result { mrNone };
    TWinControl* m_active_control { nullptr };
    TControl* m_capture { nullptr };
    unsigned m_buttons_down { 0 };
};
