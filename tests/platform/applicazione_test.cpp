#include "platform/comandi.h"
#include "platform/dao.h"
#include "platform/dialogs.h"
#include "platform/widgets/applicazione.h"

#include <QEvent>
#include <QWidget>

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

// A window whose event handler fails the way a command can.
class Difettosa : public QWidget {
public:
    std::function<void()> errore;

protected:
    bool event(QEvent* e) override {
        if (e->type() == QEvent::User)
            errore();
        return QWidget::event(e);
    }
};

} // namespace

TEST(Applicazione, AnErrorEscapingAHandlerIsShownAndTheProgramGoesOn) {
    const struct {
        const char* nome;
        std::function<void()> errore;
        const char* messaggio;
    } casi[] = {
        {"engine error", [] { throw dao::DaoError(3260, "Impossibile aggiornare; bloccato."); },
         "Errore 3260:\r\nImpossibile aggiornare; bloccato."},
        {"standard error", [] { throw std::runtime_error("guasto"); }, "guasto"},
        {"anything else", [] { throw 42; }, "Errore inatteso."},
    };
    dialogs::ScriptGuard script;
    Difettosa w;
    for (const auto& c : casi) {
        SCOPED_TRACE(c.nome);
        w.errore = c.errore;
        QEvent e(QEvent::User);
        EXPECT_FALSE(ConsegnaProtetta(*qApp, &w, &e));
        ASSERT_NE(script->last("msgbox"), nullptr);
        EXPECT_EQ(script->last("msgbox")->Prompt, c.messaggio);
        EXPECT_EQ(script->last("msgbox")->Title, "Errore...");
        EXPECT_EQ(script->last("msgbox")->Style, dialogs::vbCritical);
    }
    // A handler that succeeds is delivered as usual.
    w.errore = [] {};
    QEvent e(QEvent::User);
    const int mostrati = script->count("msgbox");
    ConsegnaProtetta(*qApp, &w, &e);
    EXPECT_EQ(script->count("msgbox"), mostrati);
}
