#pragma once
// One entry point for every modal box and dialog. Programs install the Qt implementation;
// tests install a scripted one that answers from a queue and records what was shown.

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QWidget;

namespace dialogs {

// Message box style bits and answers, as the callers combine them.
enum : int {
    vbOKOnly = 0,
    vbOKCancel = 1,
    vbAbortRetryIgnore = 2,
    vbYesNoCancel = 3,
    vbYesNo = 4,
    vbRetryCancel = 5,
    vbCritical = 16,
    vbQuestion = 32,
    vbExclamation = 48,
    vbInformation = 64,
    vbDefaultButton1 = 0,
    vbDefaultButton2 = 256,
    vbDefaultButton3 = 512,
};
enum : int { vbOK = 1, vbCancel = 2, vbAbort = 3, vbRetry = 4, vbIgnore = 5, vbYes = 6, vbNo = 7 };

// A file filter as description/pattern pairs ("Playlist File (*.pls)", "*.pls").
struct FileFilter {
    QString Description;
    QString Pattern;
};

struct FileRequest {
    bool Save = false; // save dialog (asks before overwriting) or open dialog
    QString Title;
    QString FileName;          // proposed name, may be empty
    QList<FileFilter> Filters; // the first is preselected
    QString InitialFolder;
    QString DefaultExtension;    // without the dot; appended to a name typed without one
    QWidget* Owner = nullptr;    // the window the dialog belongs to (nullptr: the active one)
    int FilterIndex = 1;         // the filter preselected, from 1
    int* ChosenFilter = nullptr; // when set, receives the filter (from 1) left selected
};

class Provider {
public:
    virtual ~Provider() = default;
    virtual int MsgBox(const QString& prompt, int style, const QString& title) = 0;
    // Returns false when cancelled.
    virtual bool InputBox(const QString& prompt, const QString& title, const QString& def,
                          QString& answer) = 0;
    virtual void Beep() = 0;
    virtual QString FileDialog(const FileRequest& request) = 0; // "" when cancelled
    // "" when cancelled; owner as FileRequest::Owner.
    virtual QString FolderDialog(const QString& title, QWidget* owner) = 0;
    virtual bool ShellOpen(const QString& target) = 0; // document, URL or mailto
};

// The provider in use; the default one answers nothing (cancel, 0) until a program or a
// test installs its own.
Provider& provider();
void setProvider(std::unique_ptr<Provider> provider);

// The program's title, shown on boxes that have no title of their own.
void setApplicationTitle(const QString& title);
QString applicationTitle();

int MsgBox(const QString& prompt, int style = vbOKOnly, const QString& title = {});
QString InputBox(const QString& prompt, const QString& title = {}, const QString& def = {},
                 bool* cancelled = nullptr);
void Beep();
QString FileDialog(const FileRequest& request);
QString FolderDialog(const QString& title, QWidget* owner = nullptr);
bool ShellOpen(const QString& target);

// Qt widgets implementation (in the widgets library).
std::unique_ptr<Provider> makeQtProvider();

// Scripted answers for tests: every call is recorded; answers are taken in order, and a
// call without a queued answer gets the neutral one (OK/cancel/empty) and is still recorded.
class Scripted : public Provider {
public:
    struct Shown {
        QString Kind; // "msgbox", "input", "beep", "file", "folder", "shell"
        QString Prompt;
        QString Title;
        int Style = 0;
        FileRequest File;
    };
    std::vector<Shown> shown;
    std::vector<int> msgAnswers;
    std::vector<std::optional<QString>> inputAnswers; // nullopt: cancelled
    std::vector<QString> fileAnswers;
    std::vector<int> filterAnswers; // filter chosen in each file dialog (else the preselected)
    std::vector<QString> folderAnswers;
    bool shellResult = true;
    std::function<void(const Shown&)> onShow; // runs when a box is shown

    int MsgBox(const QString& prompt, int style, const QString& title) override;
    bool InputBox(const QString& prompt, const QString& title, const QString& def,
                  QString& answer) override;
    void Beep() override;
    QString FileDialog(const FileRequest& request) override;
    QString FolderDialog(const QString& title, QWidget* owner) override;
    bool ShellOpen(const QString& target) override;

    const Shown* last(const QString& kind = {}) const;
    int count(const QString& kind) const;

private:
    size_t m_msg = 0, m_input = 0, m_file = 0, m_folder = 0, m_filter = 0;
};

// Installs a Scripted provider for the lifetime of the object and gives access to it.
class ScriptGuard {
public:
    ScriptGuard();
    ~ScriptGuard();
    Scripted& operator*() { return *m_script; }
    Scripted* operator->() { return m_script; }

private:
    Scripted* m_script;
};

} // namespace dialogs
