/*
 * Puts a single-line or a multi-line Qt editor behind one QObject. The constructor picks one, so
 * exactly one of m_riga and m_testo is set and the other methods branch on it. Both editors report
 * through cambiato(), which compares with the last reported text before emitting Change(). Typing
 * limits sit in the editors: a validator for one line, key and paste overrides for several.
 */
#include "entry/ui/casellatesto.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QTextCursor>
#include <QValidator>

#include <limits>

namespace {

// Refuses typing beyond the limit but accepts any text that is not longer than the one
// already there, so a longer text set by the program can still be shortened.
class LimiteLunghezza : public QValidator {
public:
    LimiteLunghezza(int maxLength, QLineEdit* riga) : QValidator(riga), m_max(maxLength) {
        connect(riga, &QLineEdit::textChanged, this,
                [this](const QString& t) { m_attuale = static_cast<int>(t.size()); });
    }
    // textChanged arrives after validation, so m_attuale still holds the length before this edit.
    // With a limit of 4 and 10 characters present, 9 is Acceptable and 11 is Invalid.
    State validate(QString& input, int&) const override {
        const int n = static_cast<int>(input.size());
        return n <= m_max || n <= m_attuale ? Acceptable : Invalid;
    }

private:
    int m_max;
    int m_attuale = 0;
};

QString conCrLf(QString t) {
    // Pairs are collapsed first; otherwise the two characters of one break would each become a
    // break. "a\r\nb\rc" ends as "a\r\nb\r\nc".
    t.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    t.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    t.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
    return t;
}

} // namespace

CasellaTesto::CasellaTesto(int maxLength, Righe righe, QWidget* parent)
    : QObject(parent), m_maxLength(maxLength) {
    if (righe == UnaRiga) {
        m_riga = new QLineEdit(parent);
        // QLineEdit's own default of 32767 would cut longer texts set from code.
        m_riga->setMaxLength(std::numeric_limits<int>::max());
        if (maxLength > 0)
            m_riga->setValidator(new LimiteLunghezza(maxLength, m_riga));
        connect(m_riga, &QLineEdit::textChanged, this, &CasellaTesto::cambiato);
    } else {
        m_testo = new TestoLimitato(maxLength, parent);
        m_testo->setTabChangesFocus(true);
        if (righe == PiuRigheSenzaBarra)
            m_testo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        connect(m_testo, &QPlainTextEdit::textChanged, this, &CasellaTesto::cambiato);
    }
}

QWidget* CasellaTesto::widget() const {
    return m_riga ? static_cast<QWidget*>(m_riga) : m_testo;
}

QString CasellaTesto::Text() const {
    return m_riga ? m_riga->text() : conCrLf(m_testo->toPlainText());
}

void CasellaTesto::setText(const QString& text) {
    if (m_riga) {
        m_riga->setText(text);
        return;
    }
    if (conCrLf(text) != Text())
        m_testo->setPlainText(text);
}

void CasellaTesto::cambiato() {
    const QString t = Text();
    if (t == m_ultimo)
        return;
    // Updated before the signal, so a slot that calls setText() is compared against the current
    // text.
    m_ultimo = t;
    emit Change();
}

void CasellaTesto::setReadOnly(bool readOnly) {
    if (m_riga)
        m_riga->setReadOnly(readOnly);
    else
        m_testo->setReadOnly(readOnly);
}

void CasellaTesto::setToolTipText(const QString& text) {
    widget()->setToolTip(text);
}

QString CasellaTesto::ToolTipText() const {
    return widget()->toolTip();
}

void CasellaTesto::SetFocus() {
    widget()->setFocus(Qt::OtherFocusReason);
}

int TestoLimitato::spazio() const {
    if (m_maxLength <= 0)
        return std::numeric_limits<int>::max();
    // Stored texts break lines with "\r\n", so a line break takes two characters.
    const auto lunghezza = [](const QString& s) {
        return static_cast<int>(s.size() + s.count(QLatin1Char('\n')) +
                                s.count(QChar::ParagraphSeparator));
    };
    // The selection counts as free because the insertion replaces it: with limit 10, "ab\ncd"
    // takes 6; with "b\nc" selected only 2 stay occupied and 8 are free.
    const int occupati = lunghezza(toPlainText()) - lunghezza(textCursor().selectedText());
    // Clamped at 0 because QString::left() with a negative count returns the whole string.
    return std::max(0, m_maxLength - occupati);
}

void TestoLimitato::keyPressEvent(QKeyEvent* e) {
    QString inserito = e->text();
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter)
        inserito = QStringLiteral("\r\n"); // a line break counts two characters when stored
    // Backspace, Delete and the arrows carry no printable text, so they work in a full box.
    const bool stampabile =
        !inserito.isEmpty() && (inserito.at(0).isPrint() || inserito == QLatin1String("\r\n"));
    if (stampabile && !(e->modifiers() & Qt::ControlModifier) &&
        static_cast<int>(inserito.size()) > spazio()) {
        e->accept();
        return;
    }
    QPlainTextEdit::keyPressEvent(e);
}

void TestoLimitato::insertFromMimeData(const QMimeData* source) {
    if (m_maxLength <= 0 || !source->hasText()) {
        QPlainTextEdit::insertFromMimeData(source);
        return;
    }
    insertPlainText(source->text().left(spazio()));
}
