/*
 * Routes each free dialog function to the single provider held in a function-local static, filling
 * in the application title for message and input boxes that come without one. Until a provider is
 * installed, a silent one answers with refusals. The scripted provider records a call, runs the
 * onShow hook for boxes that wait for an answer, then takes the next queued reply. ScriptGuard
 * swaps that provider in and out.
 */
#include "platform/dialogs.h"

namespace dialogs {

namespace {

// Answers nothing: what a program gets before it installs its real dialogs.
class Silent : public Provider {
public:
    int MsgBox(const QString&, int style, const QString&) override {
        // The low three bits select the button set, so vbYesNo + vbQuestion (4 + 32 = 36) gives 36
        // & 7 = 4 and answers vbNo. Even an OK-only box gets vbCancel here, unlike in
        // neutralAnswer.
        return (style & 7) == vbYesNo || (style & 7) == vbYesNoCancel ? vbNo : vbCancel;
    }
    bool InputBox(const QString&, const QString&, const QString&, QString&) override {
        return false;
    }
    void Beep() override {}
    QString FileDialog(const FileRequest&) override { return {}; }
    QString FolderDialog(const QString&, QWidget*) override { return {}; }
    bool ShellOpen(const QString&) override { return false; }
};

std::unique_ptr<Provider>& current() {
    static std::unique_ptr<Provider> p = std::make_unique<Silent>();
    return p;
}

QString& title() {
    static QString t = QStringLiteral("Velmora");
    return t;
}

// The neutral answer of a box the script has no answer for.
int neutralAnswer(int style) {
    switch (style & 7) {
    case vbOKCancel:
    case vbRetryCancel:
    case vbYesNoCancel:
        return vbCancel;
    case vbYesNo:
        return vbNo;
    case vbAbortRetryIgnore:
        return vbAbort;
    default:
        return vbOK;
    }
}

} // namespace

Provider& provider() {
    return *current();
}
void setProvider(std::unique_ptr<Provider> p) {
    // A null pointer brings the silent provider back, so provider() can dereference without a
    // check. The previous provider is destroyed here, and references to it dangle.
    current() = p ? std::move(p) : std::make_unique<Silent>();
}
void setApplicationTitle(const QString& t) {
    title() = t;
}
QString applicationTitle() {
    return title();
}

int MsgBox(const QString& prompt, int style, const QString& t) {
    return provider().MsgBox(prompt, style, t.isEmpty() ? applicationTitle() : t);
}

QString InputBox(const QString& prompt, const QString& t, const QString& def, bool* cancelled) {
    QString answer;
    const bool ok = provider().InputBox(prompt, t.isEmpty() ? applicationTitle() : t, def, answer);
    if (cancelled)
        *cancelled = !ok;
    // An empty answer looks the same as a cancel in the return value; only the cancelled flag
    // tells them apart.
    return ok ? answer : QString();
}

void Beep() {
    provider().Beep();
}
QString FileDialog(const FileRequest& request) {
    return provider().FileDialog(request);
}
QString FolderDialog(const QString& t, QWidget* owner) {
    return provider().FolderDialog(t, owner);
}
bool ShellOpen(const QString& target) {
    return provider().ShellOpen(target);
}

int Scripted::MsgBox(const QString& prompt, int style, const QString& t) {
    Shown s{"msgbox", prompt, t, style, {}};
    shown.push_back(s);
    if (onShow)
        onShow(s);
    // Read after onShow, so the hook can still queue the answer for this very box.
    return m_msg < msgAnswers.size() ? msgAnswers[m_msg++] : neutralAnswer(style);
}

bool Scripted::InputBox(const QString& prompt, const QString& t, const QString& def,
                        QString& answer) {
    Shown s{"input", prompt, t, 0, {}};
    // The proposed text is recorded in File.FileName, as Shown has no field for it.
    s.File.FileName = def;
    shown.push_back(s);
    if (onShow)
        onShow(s);
    if (m_input >= inputAnswers.size())
        return false;
    const auto& a = inputAnswers[m_input++];
    // A nullopt entry cancels the box but still uses up its place in the queue.
    if (!a)
        return false;
    answer = *a;
    return true;
}

void Scripted::Beep() {
    shown.push_back({"beep", {}, {}, 0, {}});
}

QString Scripted::FileDialog(const FileRequest& request) {
    Shown s{"file", {}, request.Title, request.Save ? 2 : 1, request};
    shown.push_back(s);
    if (onShow)
        onShow(s);
    // The filter queue advances only for requests that ask for the chosen filter, independently of
    // the file answers.
    if (request.ChosenFilter)
        *request.ChosenFilter =
            m_filter < filterAnswers.size() ? filterAnswers[m_filter++] : request.FilterIndex;
    return m_file < fileAnswers.size() ? fileAnswers[m_file++] : QString();
}

QString Scripted::FolderDialog(const QString& t, QWidget* owner) {
    FileRequest r;
    r.Title = t;
    r.Owner = owner;
    Shown s{"folder", {}, t, 0, r};
    shown.push_back(s);
    if (onShow)
        onShow(s);
    return m_folder < folderAnswers.size() ? folderAnswers[m_folder++] : QString();
}

bool Scripted::ShellOpen(const QString& target) {
    shown.push_back({"shell", target, {}, 0, {}});
    return shellResult;
}

const Scripted::Shown* Scripted::last(const QString& kind) const {
    // Searches from the newest record. The pointer goes into the vector, so the next recorded call
    // may invalidate it.
    for (auto it = shown.rbegin(); it != shown.rend(); ++it)
        if (kind.isEmpty() || it->Kind == kind)
            return &*it;
    return nullptr;
}

int Scripted::count(const QString& kind) const {
    int n = 0;
    for (const auto& s : shown)
        n += s.Kind == kind;
    return n;
}

ScriptGuard::ScriptGuard() {
    auto s = std::make_unique<Scripted>();
    m_script = s.get();
    setProvider(std::move(s));
}

ScriptGuard::~ScriptGuard() {
    // Destroys the script and its records, leaving the silent provider rather than the one
    // installed before the guard.
    setProvider(nullptr);
}

} // namespace dialogs
