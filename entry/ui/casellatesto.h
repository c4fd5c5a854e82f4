#pragma once
// A text box of the entry window: one line (QLineEdit) or several (QPlainTextEdit) behind
// one interface. Change() fires whenever the text changes, by typing or from code, and
// only then; a maximum length limits typing but never cuts a text set by the program.

#include <QObject>
#include <QPlainTextEdit>
#include <QString>

class QLineEdit;
class QWidget;

class CasellaTesto : public QObject {
    Q_OBJECT
public:
    enum Righe { UnaRiga, PiuRighe, PiuRigheSenzaBarra };
    // maxLength 0: no limit.
    CasellaTesto(int maxLength, Righe righe, QWidget* parent);

    QWidget* widget() const;
    QLineEdit* riga() const { return m_riga; }
    QPlainTextEdit* testo() const { return m_testo; }

    // Several lines are read with "\r\n" between them, as the stored texts have them.
    QString Text() const;
    void setText(const QString& text);
    int MaxLength() const { return m_maxLength; }
    bool MultiLine() const { return m_testo != nullptr; }
    void setReadOnly(bool readOnly);
    void setToolTipText(const QString& text);
    QString ToolTipText() const;
    void SetFocus();

signals:
    void Change();

private:
    void cambiato();

    QLineEdit* m_riga = nullptr;
    QPlainTextEdit* m_testo = nullptr;
    int m_maxLength;
    QString m_ultimo; // the text as last reported, to report real changes only
};

// The multi-line editor with a typing limit that leaves programmatic texts alone.
class TestoLimitato : public QPlainTextEdit {
public:
    explicit TestoLimitato(int maxLength, QWidget* parent = nullptr)
        : QPlainTextEdit(parent), m_maxLength(maxLength) {}

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void insertFromMimeData(const QMimeData* source) override;

private:
    int spazio() const; // characters that may still be typed
    int m_maxLength;
};
