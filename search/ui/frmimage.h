#pragma once
// A small borderless window showing a search result's picture at the top right of the
// screen; dragged by its margin with the left button, kept in front of the program's
// other windows, closed by Escape.

#include <QPoint>
#include <QWidget>

class QFrame;
class QLabel;
class QPushButton;
class QTimer;

class frmImage : public QWidget {
    Q_OBJECT
public:
    explicit frmImage(QWidget* parent = nullptr);
    ~frmImage() override;

    // The loaded window, or nullptr; Carica() loads it when it is not.
    static frmImage* Caricato();
    static frmImage& Carica();
    // Unloads the window when it is loaded.
    static void Scarica();

    void Form_MouseDown(QPoint xy);
    void Form_MouseMove(Qt::MouseButtons pulsanti, QPoint xy);
    void Image1_MouseMove();
    void Command1_Click();
    void Timer1_Timer();

    QFrame* Picture1;
    QLabel* Image1;
    QPushButton* Command1;
    QTimer* Timer1;

protected:
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    QPoint m_presa; // where the button last went down on the margin
};
