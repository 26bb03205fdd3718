// SPDX-License-Identifier: MIT
#pragma once

#include "platform/backend.h"
#include "toolkit/graphics/font.h"
#include "toolkit/graphics/region.h"
#include "toolkit/scrolled_area.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

enum TWindowState { wsNormal, wsMinimized, wsMaximized };

inline constexpr int mrNone = 0;
inline constexpr int mrOk = 1;
inline constexpr int mrCancel = 2;

/// A top-level window. Left, Top, Width and Height are its outer frame; the
/// children sit in the client area, scrolled by the two bars when AutoScroll is on.
class TForm : public TScrolledArea {
public:
    explicit TForm(TComponent* owner);
    ~TForm() override;

    /// Every form that exists, in the order they were made.
    static const std::vector<TForm*>& All();
    /// The form whose window this is, or null.
    static TForm* FromHandle(const platform::Window* window);
    /// The form whose closing ends the loop; null until one is made the main form, and once it is gone.
    static TForm* MainForm();
    static void SetMainForm(TForm* form);
    /// The form that had the keyboard focus last, while it exists.
    static TForm* ActiveForm();
    /// The icon every form's window shows; the pixels must outlive the windows.
    static void SetApplicationIcon(const platform::IconImage& icon);

    /// The class name the form's description is stored under (upper-cased).
    virtual std::string_view ClassName() const { return "TForm"; }

    const std::string& Caption() const { return m_caption; }
    void SetCaption(std::string caption);
    TColor Color() const override { return m_color; }
    void SetColor(TColor color);
    const TFont& Font() const override { return m_font; }
    TFont& Font() { return m_font; }
    /// The resolution the stored layout was made for.
    int PixelsPerInch() const { return m_pixels_per_inch; }
    void SetPixelsPerInch(int pixels_per_inch) { m_pixels_per_inch = pixels_per_inch; }
    /// The height of a line in the form's font, as the stored layout was made for until Loaded measures it.
    int TextHeight() const { return m_text_height; }
    void SetTextHeight(int text_height) { m_text_height = text_height; }
    TWindowState WindowState() const { return m_window_state; }
    void SetWindowState(TWindowState state) { m_window_state = state; }

    int ClientWidth() const { return ClientSize().width; }
    int ClientHeight() const { return ClientSize().height; }
    /// The window's client area; nothing before the window exists.
    platform::Size ClientSize() const override;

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
    /// True while the form is shown by ShowModal.
    bool Modal() const { return m_modal; }
    void SetModalResult(int result) { m_modal_result = result; }

    /// Creates the native window, still hidden.
    void CreateHandle();
    platform::Window* Handle() const { return m_window.get(); }

    /// Marks part of the client area for repainting.
    void InvalidateRect(const Rect& client_area) override;
    void Invalidate() override;
    /// Paints what was invalidated into the back buffer and presents it. A paint that runs out
    /// of memory leaves the form starved until a paint succeeds. The first shortage is thrown
    /// and leaves the whole form invalid; until the window's size or resolution changes, later
    /// ones are not: what failed shows the colour behind it, and is not painted again.
    void PaintInvalidated();
    /// True while the form's last paint ran out of memory.
    bool PaintStarved() const { return m_paint_starved; }
    void HandleEvent(const platform::Event& event);
    /// Drops a mouse capture, cancelling what the captured control was doing.
    void CancelCapture();
    /// Hands the window what assistive technology is shown of the form, when it changed and
    /// while a client can be there to read it.
    void PublishAccessibility();
    /// What the form's window is to assistive technology.
    virtual platform::AccessibleRole AccessibleRole() const { return platform::AccessibleRole::Frame; }
    /// Adds to the form's node what the form draws itself, in no control, before its controls.
    virtual void DescribeAccessibleParts(platform::AccessibleNode&) const { }

    /// The handler with this name, for binding events read from the description.
    virtual TNotifyEvent MethodAddress(std::string_view) { return {}; }
    /// Stores the component in the field of that name; false when there is none.
    virtual bool BindField(std::string_view, TComponent&) { return false; }

    TForm* ParentForm() const override { return const_cast<TForm*>(this); }
    static const toolkit::PropertyTable k_properties;
    const toolkit::PropertyTable& Properties() const override { return k_properties; }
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
    void FocusControl(TWinControl& control) override { SetActiveControl(&control); }
    const TWinControl* FocusedControl() const override { return m_active ? m_active_control : nullptr; }
    void DescendantRemoved(TControl& control) override;
    void DescendantChanged() override { m_accessible_tree_stale = true; }
    /// The background, where no opaque control covers it.
    void Paint(TCanvas& canvas) override;

private:
    void ReleaseCapture();
    /// Scales the font from the resolution the layout was made for to this one, and the
    /// controls by the line height that font measures: at start, and when the display changes.
    void FollowResolution(int dpi);
    void ScaleControls(int multiplier, int divider);
    void FocusFirstControl();
    void HandleMouse(const platform::Event& event);
    /// Hands a wheel turn at a point in the client area to the control it is for.
    void Wheel(WheelTurn turn, uint32_t modifiers, Point at);
    void HandleAccessibleRequest(const platform::Event& event);
    void PaintDamage();

    std::string m_caption;
    TColor m_color { clBtnFace };
    TFont m_font;
    int m_pixels_per_inch { 96 };
    int m_text_height { 13 };
    // The font height the description gave, for the layout's resolution; each rescale starts from
    // it. A form laid out by code (the error box) has none and keeps the size it was made at.
    std::optional<int> m_described_font_height;
    TWindowState m_window_state { wsNormal };

    platform::WindowKind m_window_kind { platform::WindowKind::Main };
    std::unique_ptr<platform::Window> m_window;
    toolkit::Region m_damage;
    bool m_shown { false };
    bool m_active { false };
    bool m_enabled { true };
    bool m_modal { false };
    int m_modal_result { mrNone };
    TWinControl* m_active_control { nullptr };
    TControl* m_capture { nullptr };
    // The tree last handed to the window, kept to tell whether it changed.
    std::optional<platform::AccessibleNode> m_published;
    // Set by whatever may change the tree (damage, a control's change, the form's own caption,
    // state and focus), so that a turn that changed nothing builds no tree.
    bool m_accessible_tree_stale { true };
    bool m_paint_starved { false };
    // A paint ran out of memory and was reported, and the window has not changed since.
    bool m_shortage_reported { false };
    unsigned m_buttons_down { 0 };
};
