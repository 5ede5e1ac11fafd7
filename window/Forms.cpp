/*
 * Builds a window from its layout resource and turns the window's messages into the form's events.
 * Create parses and scales the layout, reads the form's own properties, makes the window and then
 * the components, looking up fields and handlers in the TPublisher that the derived class filled.
 * WindowProc finds the form through the window's user data and runs HandleMessage under
 * RunReporting. Pointer messages work on hovered_ and captured_, which point at controls owned by
 * components_, while controls_ holds the same controls in painting order.
 */
#include "Forms.h"

#include <windowsx.h>

#include "DpiScaling.h"
#include "ExceptionReport.h"
#include "Exceptions.h"
#include "Messages.h"
#include "TextConversion.h"
#include "WindowErrors.h"

namespace {
std::string LoadLayoutResource(const std::wstring& name) {
    HMODULE module = ::GetModuleHandleW(nullptr);
    HRSRC resource = ::FindResourceW(module, name.c_str(), MAKEINTRESOURCEW(10) /* RT_RCDATA */);
    HGLOBAL loaded = resource ? ::LoadResource(module, resource) : nullptr;
    const char* data = loaded ? static_cast<const char*>(::LockResource(loaded)) : nullptr;
    // A missing resource, a failed load and a failed lock all end here as a null pointer.
    if (!data) throw Exception(Messages::Fill(Messages::kResourceNotFound, {name}));
    // The size comes from the resource itself, since its data need not end in a zero.
    return std::string(data, ::SizeofResource(module, resource));
}

COLORREF ColourFromLayout(const LayoutValue& value) {
    // An integer is used as a COLORREF unchanged, with red in the lowest byte. A name not listed
    // below gives the button face colour.
    if (value.kind == LayoutValue::Integer) return COLORREF(value.integer);
    if (value.text == "clWhite") return RGB(255, 255, 255);
    if (value.text == "clBlack") return RGB(0, 0, 0);
    if (value.text == "clWindow") return ::GetSysColor(COLOR_WINDOW);
    return ::GetSysColor(COLOR_BTNFACE);
}

// The handler the form published under `name`; the layout may name no other.
template <class Handler>
const Handler& Published(const std::map<std::string, Handler>& handlers, const std::string& name) {
    auto found = handlers.find(name);
    // An unknown name stops the loading instead of leaving the event unbound.
    if (found == handlers.end()) throw Exception(Messages::Fill(Messages::kHandlerNotFound, {WideFromUtf8(name)}));
    return found->second;
}

TShiftState CurrentShiftState() {
    TShiftState shift = 0;
    // The sign bit means the key is down, as of the last message taken from the queue, so the
    // state fits the key message being handled.
    if (::GetKeyState(VK_SHIFT) < 0) shift |= ssShift;
    if (::GetKeyState(VK_MENU) < 0) shift |= ssAlt;
    if (::GetKeyState(VK_CONTROL) < 0) shift |= ssCtrl;
    return shift;
}
}  // namespace

TForm::TForm(const wchar_t* className) : className_(className) {}

TForm::~TForm() {
    components_.clear();  // timers first: no tick may reach a half-destroyed form
    // The user data is cleared first, so the messages that DestroyWindow sends go to the default
    // handling and no longer reach this form. The brush goes last, when no painting can need it.
    if (handle_) {
        ::SetWindowLongPtrW(handle_, GWLP_USERDATA, 0);
        ::DestroyWindow(handle_);
    }
    if (brush_) ::DeleteObject(brush_);
}

void TForm::Create(bool onTaskBar) {
    onTaskBar_ = onTaskBar;
    // Lives only for this call: the handlers are copied into the events. Publish must fill it
    // before the layout is read, because the layout's names are looked up in it. An exception
    // while loading goes to the caller; one from OnCreate is reported here.
    TPublisher publisher;
    Publish(publisher);
    LayoutObject layout = ParseLayout(LoadLayoutResource(className_));
    ScaleLayoutForDpi(layout);
    ReadLayout(layout, publisher);
    if (OnCreate) RunReporting([this] { OnCreate(this); });
}

void TForm::ReadLayout(const LayoutObject& layout, TPublisher& publisher) {
    // The form's properties come before the window, which needs their bounds, caption and border
    // style at its creation.
    brush_ = ::CreateSolidBrush(ReadFormProperties(layout, publisher));
    if (!brush_) ThrowBrushNotCreated();
    CreateHandle();
    ReadComponents(layout.children, publisher);
}

COLORREF TForm::ReadFormProperties(const LayoutObject& layout, TPublisher& publisher) {
    COLORREF colour = ::GetSysColor(COLOR_BTNFACE);
    for (const auto& [name, value] : layout.properties) {
        // The width and height read here are those of the client area; CreateHandle replaces them
        // with the whole window's.
        if (name == "Left") left_ = int(value.integer);
        else if (name == "Top") top_ = int(value.integer);
        else if (name == "ClientWidth") width_ = int(value.integer);
        else if (name == "ClientHeight") height_ = int(value.integer);
        else if (name == "Caption") caption_ = WideFromUtf8(value.text);
        else if (name == "Color") colour = ColourFromLayout(value);
        else if (name == "BorderStyle") borderStyle_ = value.text == "bsNone" ? bsNone : bsSizeable;
        else if (name == "OnCreate") OnCreate = Published(publisher.notify_, value.text);
        else if (name == "OnActivate") OnActivate = Published(publisher.notify_, value.text);
        else if (name == "OnKeyDown") OnKeyDown = Published(publisher.keys_, value.text);
    }
    return colour;
}

void TForm::ReadComponents(const std::vector<LayoutObject>& children, TPublisher& publisher) {
    std::vector<TTimer*> timers;
    for (const LayoutObject& child : children) {
        std::unique_ptr<TComponent> component;
        if (child.className == "TImage" || child.className == "TLabel") {
            std::unique_ptr<TControl> control = ReadControl(child, publisher);
            // A plain pointer beside the owning one in components_. Layout order becomes painting
            // order, so a later control lies over an earlier one.
            controls_.push_back(control.get());
            component = std::move(control);
        } else if (child.className == "TTimer") {
            std::unique_ptr<TTimer> timer = ReadTimer(child, publisher);
            // Stays valid when the ownership moves on to components_, as the timer itself does not
            // move.
            timers.push_back(timer.get());
            component = std::move(timer);
        } else {
            throw Exception(Messages::Fill(Messages::kClassNotFound, {WideFromUtf8(child.className)}));
        }
        component->Name = child.name;
        auto field = publisher.fields_.find(child.name);
        // The field is set by a dynamic_cast, so a field of another type than the component
        // becomes null. A component without a published field is still created and kept.
        if (field != publisher.fields_.end()) field->second(component.get());
        components_.push_back(std::move(component));
    }
    // Timers start once the layout is loaded, before the creation handler.
    for (TTimer* timer : timers) timer->SetEnabled(timer->Enabled());
}

std::unique_ptr<TControl> TForm::ReadControl(const LayoutObject& child, TPublisher& publisher) {
    std::unique_ptr<TControl> control;
    if (child.className == "TImage") control = std::make_unique<TImage>();
    else control = std::make_unique<TLabel>();
    control->Parent = this;
    control->ReadProperties(child);
    if (const LayoutValue* leave = child.Find("OnMouseLeave"))
        control->OnMouseLeave = Published(publisher.notify_, leave->text);
    if (const LayoutValue* enter = child.Find("OnMouseEnter"))
        control->OnMouseEnter = Published(publisher.notify_, enter->text);
    return control;
}

std::unique_ptr<TTimer> TForm::ReadTimer(const LayoutObject& child, TPublisher& publisher) {
    auto timer = std::make_unique<TTimer>();
    for (const auto& [name, value] : child.properties) {
        if (name == "Interval") timer->SetInterval(unsigned(value.integer));
        else if (name == "Enabled") timer->SetEnabled(value.text == "True");
        else if (name == "OnTimer") timer->OnTimer = Published(publisher.notify_, value.text);
    }
    return timer;
}

void TForm::CreateHandle() {
    HINSTANCE instance = ::GetModuleHandleW(nullptr);
    WNDCLASSEXW wc{};
    // The class is registered once for the module; a later window of the same class name finds it
    // there.
    if (!::GetClassInfoExW(instance, className_.c_str(), &wc)) {
        wc = WNDCLASSEXW{};
        wc.cbSize = sizeof wc;
        // Without this style the system sends no double-click messages, and HandleMessage would
        // see a second plain press instead.
        wc.style = CS_DBLCLKS;
        wc.lpfnWndProc = &TForm::WindowProc;
        wc.hInstance = instance;
        wc.hIcon = ::LoadIconW(instance, L"MAINICON");
        wc.lpszClassName = className_.c_str();
        if (!::RegisterClassExW(&wc)) ThrowWindowClassNotRegistered(className_);
    }
    DWORD style = borderStyle_ == bsNone ? WS_POPUP : WS_OVERLAPPEDWINDOW;
    DWORD exStyle = onTaskBar_ ? WS_EX_APPWINDOW : 0;
    // Grows the client size by the frame. A popup without a border has none, so 640 by 480 stays
    // 640 by 480.
    RECT r{0, 0, width_, height_};
    ::AdjustWindowRectEx(&r, style, FALSE, exStyle);
    // `this` reaches WindowProc with WM_NCCREATE, so handle_ is already set for the messages that
    // arrive before this call returns. Without WS_VISIBLE the window starts hidden.
    handle_ = ::CreateWindowExW(exStyle, className_.c_str(), caption_.c_str(), style | WS_CLIPCHILDREN, left_,
                                top_, r.right - r.left, r.bottom - r.top, nullptr, nullptr, instance, this);
    if (!handle_) ThrowWindowNotCreated();
    // Needs the window to exist. A window created anew registers again, since WM_NCDESTROY gave
    // the former registration back.
    displayPower_.Start(handle_);
    RECT window;
    ::GetWindowRect(handle_, &window);
    // From here on the size is the outer one, the measure that SetBounds passes to SetWindowPos.
    width_ = window.right - window.left;
    height_ = window.bottom - window.top;
}

HWND TForm::Handle() {
    if (!handle_) CreateHandle();
    return handle_;
}

void TForm::SetBounds(int left, int top, int width, int height) {
    left_ = left;
    top_ = top;
    width_ = width;
    height_ = height;
    if (handle_) ::SetWindowPos(handle_, nullptr, left, top, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
}

void TForm::Show() {
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    ::GetStartupInfoW(&startup);
    int show = SW_SHOWNORMAL;
    if (startup.dwFlags & STARTF_USESHOWWINDOW) {
        // Only these two requests are followed. Any other, a request to hide included, shows the
        // window normally.
        if (startup.wShowWindow == SW_SHOWMAXIMIZED || startup.wShowWindow == SW_SHOWMINNOACTIVE)
            show = startup.wShowWindow;
    }
    HWND window = Handle();
    // The pointer's position now counts as the first pointer report, until the
    // window's own first report comes.
    POINT p;
    // Set directly and not through SetHovered, so a control already under the pointer gets no
    // OnMouseEnter, neither now nor when the pointer first moves within it.
    if (::GetCursorPos(&p) && ::ScreenToClient(window, &p)) hovered_ = ControlAt(p);
    // Must be set before ShowWindow, which can send messages before it returns.
    firstPointerReportDue_ = true;
    ::ShowWindow(window, show);
}

void TForm::InvalidateArea(const RECT& area) {
    if (handle_) ::InvalidateRect(handle_, &area, FALSE);
}

LRESULT CALLBACK TForm::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) {
        auto* create = reinterpret_cast<CREATESTRUCTW*>(lParam);
        ::SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
        static_cast<TForm*>(create->lpCreateParams)->handle_ = window;
    }
    auto* form = reinterpret_cast<TForm*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
    // Some messages come before WM_NCCREATE has stored the form, and others after the destructor
    // has cleared it.
    if (!form) return ::DefWindowProcW(window, message, wParam, lParam);
    // The window's last message. Clearing handle_ lets Handle() create a new window, and the
    // pointer state of the old one must not carry over. The default handling gets `window`,
    // because handle_ is null by now.
    if (message == WM_NCDESTROY) {
        form->handle_ = nullptr;
        form->hovered_ = form->captured_ = nullptr;
        form->trackingLeave_ = false;
        form->displayPower_.Stop();
        return ::DefWindowProcW(window, message, wParam, lParam);
    }
    // No C++ exception may unwind through the system's dispatch.
    LRESULT result = 0;
    // When an exception is reported, the message is answered with 0.
    RunReporting([&] { result = form->HandleMessage(message, wParam, lParam); });
    return result;
}

LRESULT TForm::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_ERASEBKGND:
            return 1;  // painting covers everything: no flicker between frames
        case WM_PAINT:
            Paint();
            return 0;
        case WM_PRINTCLIENT:
            // Draws into the caller's device context, so there is no BeginPaint here.
            PaintTo(reinterpret_cast<HDC>(wParam));
            return 0;
        case WM_ACTIVATE:
            if (LOWORD(wParam) != WA_INACTIVE) {
                ::SetFocus(handle_);
                // Raised when the form first becomes the application's focused form.
                if (!activated_) {
                    // Set before the handler runs, so that a handler which causes another
                    // activation, for example by showing a box, is not called again.
                    activated_ = true;
                    if (OnActivate) OnActivate(this);
                }
            }
            return 0;
        case WM_KEYDOWN:
        case WM_SYSKEYDOWN:
            KeyDown(wParam);
            // Goes on to the default handling, which among other things turns Alt+F4 into a close
            // request.
            break;
        case WM_SETCURSOR:
            // Over the frame the default handling chooses the cursor. In the client area crNone
            // hides it, and any other value shows the arrow.
            if (LOWORD(lParam) == HTCLIENT) {
                ::SetCursor(cursor_ == crNone ? nullptr : ::LoadCursorW(nullptr, IDC_ARROW));
                return TRUE;
            }
            break;
        case WM_MOUSEMOVE:
            MouseMoved(POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
            return 0;
        case WM_MOUSELEAVE:
            // A tracking request ends with the leave it reports, so the next move has to ask
            // again.
            trackingLeave_ = false;
            // The system also reports a leave when the window is merely disabled
            // or deactivated; only a pointer that is really elsewhere has left.
            if (!captured_ && !PointerOverWindow()) SetHovered(nullptr);
            return 0;
        // The second press of a double-click holds the pointer like the first.
        case WM_LBUTTONDOWN:
        case WM_RBUTTONDOWN:
        case WM_MBUTTONDOWN:
        case WM_LBUTTONDBLCLK:
        case WM_RBUTTONDBLCLK:
        case WM_MBUTTONDBLCLK: {
            POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
            // Null for a press on the background: the window still gets the capture, but hovering
            // goes on following the pointer.
            captured_ = ControlAt(p);
            ::SetCapture(handle_);
            return 0;
        }
        case WM_LBUTTONUP:
        case WM_RBUTTONUP:
        case WM_MBUTTONUP:
            // wParam tells which buttons are still down. Releasing the left one while the right is
            // held keeps the capture, which ends with the last button.
            if (!(wParam & (MK_LBUTTON | MK_RBUTTON | MK_MBUTTON))) {
                captured_ = nullptr;
                ::ReleaseCapture();
            }
            return 0;
        case WM_CAPTURECHANGED:
            // Comes when another window takes the capture and also after ReleaseCapture, so the
            // control's hold ends either way.
            captured_ = nullptr;
            return 0;
        // The low four bits of wParam are the system's own and are masked off before the
        // comparison. Other commands get the default handling.
        case WM_SYSCOMMAND:
            // Shown full-screen, the saver is the screen saver the system asks
            // for: starting another over it would be wrong. Embedded in a host
            // (a preview), the request is the host's to answer.
            if ((wParam & 0xFFF0) == SC_SCREENSAVE && !Embedded()) return 0;
            break;
        case WM_POWERBROADCAST:
            displayPower_.Read(wParam, lParam);
            return TRUE;
        case WM_CLOSE:
            if (OnClose) OnClose();  // the main form's: the application's Terminate
            // Returns without the default handling, which would destroy the window at once.
            return 0;
    }
    return ::DefWindowProcW(handle_, message, wParam, lParam);
}

// Shift+Tab is dropped like Tab, while Ctrl+Tab reaches OnKeyDown.
void TForm::KeyDown(WPARAM key) {
    // Tab without Alt or Ctrl asks to move the focus; no control takes it.
    if (key == VK_TAB && !(CurrentShiftState() & (ssAlt | ssCtrl))) return;
    if (OnKeyDown) {
        uint16_t k = uint16_t(key);
        OnKeyDown(this, k, CurrentShiftState());
    }
}

// The parent of a top-level window is the desktop window; a child window has its host there.
bool TForm::Embedded() const { return ::GetAncestor(handle_, GA_PARENT) != ::GetDesktopWindow(); }

bool TForm::PointerOverWindow() const {
    POINT p;
    RECT r;
    // A failed query counts as the pointer being elsewhere.
    if (!::GetCursorPos(&p) || !::GetWindowRect(handle_, &r) || !::PtInRect(&r, p)) return false;
    // Finds the top-level window at the point. Disabled windows are not skipped, so this one still
    // counts as under the pointer while a report disables it.
    HWND top = ::ChildWindowFromPointEx(::GetDesktopWindow(), p, CWP_SKIPINVISIBLE | CWP_SKIPTRANSPARENT);
    // Compared by root, because an embedded window lies inside its host's top-level window.
    return top == ::GetAncestor(handle_, GA_ROOT);
}

TControl* TForm::ControlAt(POINT client) const {
    // Searches from the top down, the reverse of painting, so the control seen at the point wins.
    // PtInRect leaves out the right and bottom edges: a rectangle from 10 to 30 holds 10 to 29.
    for (auto it = controls_.rbegin(); it != controls_.rend(); ++it) {
        RECT r = (*it)->BoundsRect();
        if ((*it)->Visible() && ::PtInRect(&r, client)) return *it;
    }
    return nullptr;
}

void TForm::SetHovered(TControl* control) {
    // While the window is disabled (a report shows over it) the pointer is not
    // its to track: a report that opens under the pointer is no leave.
    if (control == hovered_ || !::IsWindowEnabled(handle_)) return;
    TControl* previous = hovered_;
    // Changed before the handlers run, so a handler that leads back here finds the new state. The
    // old control's leave comes before the new one's enter.
    hovered_ = control;
    if (previous && previous->OnMouseLeave) previous->OnMouseLeave(previous);
    if (control && control->OnMouseEnter) control->OnMouseEnter(control);
}

void TForm::MouseMoved(POINT client) {
    if (firstPointerReportDue_) {
        // Cleared before the call, so the handler runs once even if it throws or handles further
        // messages.
        firstPointerReportDue_ = false;
        if (OnFirstPointerReport) OnFirstPointerReport(client);
    }
    if (!trackingLeave_) {
        TRACKMOUSEEVENT track{sizeof track, TME_LEAVE, handle_, 0};
        // A failed request leaves this false, and the next move tries again.
        trackingLeave_ = ::TrackMouseEvent(&track) != 0;
    }
    // While a button is held the control that took the pointer keeps it.
    if (captured_) return;
    SetHovered(ControlAt(client));
}

void TForm::Paint() {
    PAINTSTRUCT ps;
    // BeginPaint also marks the area as painted; without it the system would go on sending
    // WM_PAINT.
    HDC dc = ::BeginPaint(handle_, &ps);
    PaintTo(dc);
    ::EndPaint(handle_, &ps);
}

void TForm::PaintTo(HDC dc) {
    RECT client;
    ::GetClientRect(handle_, &client);
    // Restoring this state after the fill undoes the exclusions, so the controls can draw in the
    // areas kept from the background.
    int saved = ::SaveDC(dc);
    for (TControl* control : controls_) {
        RECT r;
        // Areas that a control covers fully are cut out of the fill. They never show the
        // background first, which would flicker.
        if (control->Visible() && control->OpaqueRect(r)) ::ExcludeClipRect(dc, r.left, r.top, r.right, r.bottom);
    }
    ::FillRect(dc, &client, brush_);
    ::RestoreDC(dc, saved);
    for (TControl* control : controls_)
        if (control->Visible()) control->Paint(dc);
}
