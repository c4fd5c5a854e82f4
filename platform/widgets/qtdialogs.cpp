/*
 * Shows the program's message, input, file and folder dialogs with Qt widgets, translating Visual
 * Basic style numbers and file requests into Qt's terms and the user's choice back again. Each
 * dialog runs its own event loop, so a call returns only once the user has answered. A cancelled
 * file or folder dialog gives an empty string. No state is kept between calls.
 */
#include "platform/dialogs.h"
#include "platform/widgets/applicazione.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFileDialog>
#include <QFileInfo>
#include <QInputDialog>
#include <QMessageBox>
#include <QUrl>

namespace dialogs {

namespace {

class QtProvider : public Provider {
public:
    int MsgBox(const QString& prompt, int style, const QString& title) override {
        QMessageBox box(QApplication::activeWindow());
        box.setWindowTitle(title);
        box.setText(prompt);
        // The style packs separate choices into one number: bits 4 to 6 pick the icon, the low
        // three bits the button set. With vbYesNo + vbQuestion, 4 + 32 = 36, the mask 0x70 leaves
        // 32 and the mask 7 leaves 4.
        switch (style & 0x70) {
        case vbCritical:
            box.setIcon(QMessageBox::Critical);
            break;
        case vbQuestion:
            box.setIcon(QMessageBox::Question);
            break;
        case vbExclamation:
            box.setIcon(QMessageBox::Warning);
            break;
        case vbInformation:
            box.setIcon(QMessageBox::Information);
            break;
        default:
            break;
        }
        struct B {
            QMessageBox::StandardButton button;
            int answer;
        };
        // Kept in Visual Basic's order, because the default button is chosen by position and Qt
        // may arrange the buttons differently on screen.
        std::vector<B> buttons;
        switch (style & 7) {
        case vbOKCancel:
            buttons = {{QMessageBox::Ok, vbOK}, {QMessageBox::Cancel, vbCancel}};
            break;
        case vbAbortRetryIgnore:
            buttons = {{QMessageBox::Abort, vbAbort},
                       {QMessageBox::Retry, vbRetry},
                       {QMessageBox::Ignore, vbIgnore}};
            break;
        case vbYesNoCancel:
            buttons = {{QMessageBox::Yes, vbYes},
                       {QMessageBox::No, vbNo},
                       {QMessageBox::Cancel, vbCancel}};
            break;
        case vbYesNo:
            buttons = {{QMessageBox::Yes, vbYes}, {QMessageBox::No, vbNo}};
            break;
        case vbRetryCancel:
            buttons = {{QMessageBox::Retry, vbRetry}, {QMessageBox::Cancel, vbCancel}};
            break;
        default:
            buttons = {{QMessageBox::Ok, vbOK}};
        }
        for (const auto& b : buttons)
            box.addButton(b.button);
        // The third button is tested first, so it wins if both bits are set. A position past the
        // end, such as the third of two buttons, leaves the default to Qt.
        const size_t def = (style & vbDefaultButton3) ? 2 : (style & vbDefaultButton2) ? 1 : 0;
        if (def < buttons.size())
            box.setDefaultButton(buttons[def].button);
        const auto clicked = static_cast<QMessageBox::StandardButton>(box.exec());
        for (const auto& b : buttons)
            if (b.button == clicked)
                return b.answer;
        // Reached when exec returns something that matches no button of the set. Boxes with
        // several buttons then answer vbCancel, even a vbYesNo one that shows no Cancel.
        return buttons.size() > 1 ? vbCancel : vbOK;
    }

    bool InputBox(const QString& prompt, const QString& title, const QString& def,
                  QString& answer) override {
        bool ok = false;
        // ok is what tells a cancelled box from an empty text that was accepted; answer is
        // overwritten in both cases.
        answer = QInputDialog::getText(QApplication::activeWindow(), title, prompt,
                                       QLineEdit::Normal, def, &ok);
        return ok;
    }

    void Beep() override { QApplication::beep(); }

    QString FileDialog(const FileRequest& r) override {
        QStringList filters;
        for (const auto& f : r.Filters) {
            QString patterns = f.Pattern;
            // Requests separate patterns with semicolons, Qt with spaces: "Images" with
            // "*.jpg;*.png" becomes "Images (*.jpg *.png)".
            patterns.replace(';', ' ');
            // "Playlist File (*.pls)" already names its pattern the way Qt reads it.
            const QString tra = QStringLiteral("(%1)").arg(patterns);
            filters << (f.Description.contains(tra)
                            ? f.Description
                            : QStringLiteral("%1 %2").arg(f.Description, tra));
        }
        QFileDialog dlg(r.Owner ? r.Owner : QApplication::activeWindow(), r.Title, r.InitialFolder);
        PreparaDialogoFile(dlg);
        dlg.setNameFilters(filters);
        dlg.setAcceptMode(r.Save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
        dlg.setFileMode(r.Save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
        if (!r.DefaultExtension.isEmpty())
            dlg.setDefaultSuffix(r.DefaultExtension);
        if (!r.FileName.isEmpty())
            dlg.selectFile(r.FileName);
        // FilterIndex counts from 1, so 2 selects filters[1]; 0 or a number past the end keeps the
        // dialog's own initial filter.
        if (r.FilterIndex >= 1 && r.FilterIndex <= filters.size())
            dlg.selectNameFilter(filters[r.FilterIndex - 1]);
        if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty())
            return {};
        // Also counted from 1, and 0 if the selected filter is not in the list. A cancelled dialog
        // returns earlier and leaves the caller's variable untouched.
        if (r.ChosenFilter)
            *r.ChosenFilter = static_cast<int>(filters.indexOf(dlg.selectedNameFilter())) + 1;
        return dlg.selectedFiles().first();
    }

    QString FolderDialog(const QString& title, QWidget* owner) override {
        QFileDialog dlg(owner ? owner : QApplication::activeWindow(), title, QDir::homePath());
        dlg.setFileMode(QFileDialog::Directory);
        dlg.setOption(QFileDialog::ShowDirsOnly);
        PreparaDialogoFile(dlg);
        if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty())
            return {};
        return dlg.selectedFiles().first();
    }

    bool ShellOpen(const QString& target) override {
        // An existing path is tried first, since a file name containing '#' or '%' would be
        // misread as a URL; fromLocalFile escapes such characters. Anything else must parse
        // strictly as a URL, or it is refused without asking the desktop.
        const QUrl url = QFileInfo::exists(target) ? QUrl::fromLocalFile(target)
                                                   : QUrl(target, QUrl::StrictMode);
        return url.isValid() && QDesktopServices::openUrl(url);
    }
};

} // namespace

std::unique_ptr<Provider> makeQtProvider() {
    return std::make_unique<QtProvider>();
}

} // namespace dialogs
