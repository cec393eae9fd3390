// Process facts, message boxes, the dialog calls the extraction pass makes,
// launching, the environment and the registry, as the tests script them.
#include <cstdlib>
#include <cstring>

#include "platform/host/sim_internal.h"

using namespace hostsim;

// Each control gets its own nonzero handle, 0x10000 plus its id; the meter, id 201, becomes
// 0x100C9.
static HWND FakeWindow(int id) {
    return (HWND)(uintptr_t)(0x10000 + id);
}

LPSTR GetCommandLineA() {
    // The buffer is static and zero-filled, and strncpy copies at most 4095 bytes, so the last
    // byte always stays a terminator; each call overwrites the text the previous call answered.
    static char line[4096];
    strncpy(line, Sim().commandLine.c_str(), sizeof line - 1);
    return line;
}

// Sim().commandLine is UTF-8.
LPWSTR GetCommandLineW() {
    static WCHAR line[4096];
    // Cutting to 4000 bytes of UTF-8 keeps the widened text within the 4096 characters of the
    // static buffer, since each byte yields at most one UTF-16 unit.
    CopyOutWide(Sim().commandLine.substr(0, 4000), line, 4096);
    return line;
}

DWORD GetModuleFileNameA(HMODULE module, LPSTR buffer, DWORD size) {
    (void)module;
    // With no room even for a terminator, nothing is written and 0 is answered.
    if (size == 0)
        return 0;
    std::string whole = Utf8ToAnsi(Sim().modulePath);
    std::string path = whole.substr(0, size - 1);
    strcpy(buffer, path.c_str());
    // A path that does not fit answers the buffer size, as Windows does: for C:\SFX.EXE (10 bytes)
    // and size 8, seven bytes are kept and 8 is answered; with size 11 the path fits and 10 is
    // answered.
    return (DWORD)path.size() + (whole.size() >= size ? 1 : 0);
}

// Sim().modulePath is UTF-8; the ANSI call answers it in the ANSI code page.
DWORD GetModuleFileNameW(HMODULE module, LPWSTR buffer, DWORD size) {
    (void)module;
    std::u16string path = Utf8ToUtf16(Sim().modulePath);
    if (size == 0)
        return 0;
    std::u16string kept = path.substr(0, size - 1);
    std::copy(kept.begin(), kept.end(), buffer);
    buffer[kept.size()] = 0;
    // Same rule in UTF-16 units: a cut path answers size, a whole one its length without the
    // terminator.
    return (DWORD)kept.size() + (path.size() >= size ? 1 : 0);
}

void ExitProcess(UINT code) {
    // Ends the test process itself with the code.
    std::exit((int)code);
}

UINT SetErrorMode(UINT mode) {
    (void)mode;
    // Error modes are not simulated; the previous mode always reads as 0.
    return 0;
}

DWORD GetVersion() {
    return Sim().version;
}

UINT GetACP() {
    return Sim().codePage;
}

DWORD GetEnvironmentVariableA(LPCSTR name, LPSTR buffer, DWORD size) {
    auto found = Sim().environment.find(name);
    // An unset name answers 0, as for a missing variable.
    if (found == Sim().environment.end())
        return 0;
    return (DWORD)CopyOut(found->second, buffer, size);
}

// As Windows: %NAME% with a known name is replaced by its value, anything
// else stays as written; the result is the size with the terminator.
DWORD ExpandEnvironmentStringsA(LPCSTR text, LPSTR buffer, DWORD size) {
    std::string in(text), out;
    size_t at = 0;
    while (at < in.size()) {
        // close stays npos when no % is found, so the single check below covers both a text
        // without names and a % that never closes.
        size_t open = in.find('%', at), close = open == std::string::npos ? open : in.find('%', open + 1);
        if (close == std::string::npos) {
            out += in.substr(at);
            break;
        }
        out += in.substr(at, open - at);
        auto found = Sim().environment.find(in.substr(open + 1, close - open - 1));
        // For %Q%A% with only A=y set: Q is unknown, so a % is copied and the scan resumes at Q;
        // the % after Q then opens A, giving %Qy. An empty name (%%) is copied the same way.
        if (found == Sim().environment.end() || close == open + 1) {
            out += '%';   // the closing % may open the next name
            at = open + 1;
            continue;
        }
        out += found->second;
        at = close + 1;
    }
    CopyOut(out, buffer, size);
    // The needed size is answered even when the buffer was too small, so a caller can retry with
    // it.
    return (DWORD)out.size() + 1;
}

// The wide forms: names, values and texts in UTF-8.
static std::string Narrow(LPCWSTR text) {
    return text ? Utf16ToUtf8(text, lstrlenW(text)) : std::string();
}

DWORD GetEnvironmentVariableW(LPCWSTR name, LPWSTR buffer, DWORD size) {
    auto found = Sim().environment.find(Narrow(name));
    if (found == Sim().environment.end())
        return 0;
    return (DWORD)CopyOutWide(found->second, buffer, size);
}

DWORD ExpandEnvironmentStringsW(LPCWSTR text, LPWSTR buffer, DWORD size) {
    std::string expanded(4096, '\0');
    // Expands through the ANSI form into a 4096-byte buffer, then widens the result.
    ExpandEnvironmentStringsA(Narrow(text).c_str(), &expanded[0], (DWORD)expanded.size());
    size_t length = CopyOutWide(expanded.c_str(), buffer, size);
    // The terminator is counted only when the copy came out shorter than size.
    return (DWORD)(length < size ? length + 1 : length);
}

int MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT style) {
    State &s = Sim();
    BoxRecord record{owner, caption ? caption : "", text ? text : "", style};
    // Every box is recorded and shown to the watcher before it is answered, so a watcher sees the
    // program's state as it stood when the box came up.
    s.transcript.push_back(record);
    if (s.boxWatcher)
        s.boxWatcher(record);
    // The low four bits hold the button set; MB_OK boxes answer IDOK without taking from the
    // queue, so queued answers are kept for real questions.
    if ((style & 0xF) == MB_OK)
        return IDOK;
    if (!s.answers.empty()) {
        // Queued answers are used front first, one per question.
        int answer = s.answers.front();
        s.answers.erase(s.answers.begin());
        return answer;
    }
    if (s.boxHandler)
        return s.boxHandler(record);
    return IDCANCEL;
}

int MessageBoxW(HWND owner, LPCWSTR text, LPCWSTR caption, UINT style) {
    return MessageBoxA(owner, Utf16ToUtf8(text, lstrlenW(text)).c_str(), Utf16ToUtf8(caption, lstrlenW(caption)).c_str(),
                       style);
}

void WalkTrace(WalkTraceEvent event) {
    if (Sim().walkTrace)
        Sim().walkTrace(event);
}

BOOL SetDlgItemTextA(HWND dialog, int id, LPCSTR text) {
    if (!dialog)
        return FALSE;
    // controlTexts keeps the latest text per id, textsSet every change in order, so a test can
    // tell how often a line changed.
    Sim().controlTexts[id] = text;
    Sim().textsSet.emplace_back(id, text);
    return TRUE;
}

BOOL SetDlgItemTextW(HWND dialog, int id, LPCWSTR text) {
    return SetDlgItemTextA(dialog, id, Utf16ToUtf8(text, lstrlenW(text)).c_str());
}

LRESULT SendDlgItemMessageA(HWND dialog, int id, UINT message, WPARAM wParam, LPARAM lParam) {
    (void)lParam;
    enum { kMeterSetPos = WM_USER + 2, kMeterId = 201 };
    if (dialog && id == kMeterId && message == kMeterSetPos && Sim().dialogHasMeter)
        Sim().meterPositions.push_back((int)(wParam & 0xFFFF));
    return 0;
}

HWND GetDlgItem(HWND dialog, int id) {
    // Without a meter, control 201 has no window, and an InvalidateRect on it then answers FALSE.
    if (!dialog || (id == 201 && !Sim().dialogHasMeter))
        return nullptr;
    return FakeWindow(id);
}

BOOL InvalidateRect(HWND window, const RECT *rect, BOOL erase) {
    (void)rect, (void)erase;
    return window != nullptr;
}

BOOL UpdateWindow(HWND window) {
    // Counted even for a null window, so every forced repaint the program asks for is seen.
    Sim().windowUpdates++;
    return window != nullptr;
}

HCURSOR SetCursor(HCURSOR cursor) {
    HCURSOR previous = Sim().cursor;
    Sim().cursor = cursor;
    return previous;
}

HCURSOR LoadCursorA(HINSTANCE instance, LPCSTR name) {
    (void)instance;
    // The name pointer itself is returned as the handle, so the cursor set last can be compared
    // with the IDC_ value the program passed.
    return (HCURSOR)name;
}

short GetKeyState(int key) {
    // Only Shift can read as down; 0x8000 sets the short's high bit, which callers test for a
    // pressed key.
    return key == VK_SHIFT && Sim().shiftDown ? (short)0x8000 : 0;
}

INT_PTR DialogBoxIndirectParamA(HINSTANCE instance, LPCVOID dialogTemplate, HWND owner, DLGPROC proc,
                                LPARAM param) {
    (void)instance, (void)owner, (void)proc, (void)param;
    const uint8_t *bytes = (const uint8_t *)dialogTemplate;
    // Every template block the program hands over holds at least 600 bytes.
    Sim().dialogTemplates.emplace_back(bytes, bytes + 600);
    if (Sim().dialogHook) {
        std::function<void()> hook = Sim().dialogHook;
        // Cleared before it runs, so it fires for one dialog only, and a hook that sets a new hook
        // for a later dialog is not wiped.
        Sim().dialogHook = nullptr;
        hook();
    }
    // The dialog procedure is never called; the scripted result is the dialog's return value.
    return Sim().dialogResult;
}

UINT WinExec(LPCSTR commandLine, UINT show) {
    (void)show;
    Sim().launches.push_back({"WinExec", "", commandLine, "", ""});
    // The default 33 is above 31, which WinExec callers take as success.
    return (UINT)Sim().winExecResult;
}

HINSTANCE ShellExecuteW(HWND owner, LPCWSTR verb, LPCWSTR file, LPCWSTR parameters, LPCWSTR folder, int show) {
    (void)owner, (void)show;
    Sim().launches.push_back({"ShellExecute", Narrow(verb), Narrow(file), Narrow(parameters), Narrow(folder)});
    return (HINSTANCE)Sim().shellExecuteResult;
}

HINSTANCE FindExecutableW(LPCWSTR file, LPCWSTR folder, LPWSTR result) {
    Sim().launches.push_back({"FindExecutable", "", Narrow(file), "", Narrow(folder)});
    // The same path is written whatever file was asked about; only the return value is scripted.
    CopyOutWide("C:\\WINDOWS\\NOTEPAD.EXE", result, MAX_PATH);
    return (HINSTANCE)Sim().findExecutableResult;
}

LONG RegQueryValueA(HKEY key, LPCSTR subKey, LPSTR value, LONG *size) {
    enum { kFileNotFound = 2, kMoreData = 234 };
    if (key != HKEY_CLASSES_ROOT)
        return kFileNotFound;
    auto found = Sim().registry.find(subKey);
    if (found == Sim().registry.end())
        return kFileNotFound;
    LONG needed = (LONG)found->second.size() + 1;
    // Only HKEY_CLASSES_ROOT has entries. With no buffer or one too small, the needed size (value
    // plus terminator: 8 for "txtfile") comes back with the more-data code.
    if (!value || *size < needed) {
        *size = needed;
        return kMoreData;
    }
    strcpy(value, found->second.c_str());
    *size = needed;
    return ERROR_SUCCESS;
}
