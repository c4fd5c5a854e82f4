#pragma once
// A picture control that reports clicks, for the entry window's picture buttons and
// previews.

#include <QLabel>

class Immagine : public QLabel {
    Q_OBJECT
public:
    explicit Immagine(QWidget* parent = nullptr) : QLabel(parent) {}

signals:
    void Click();

protected:
    void mouseReleaseEvent(QMouseEvent* e) override;
};
