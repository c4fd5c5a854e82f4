#pragma once
// The song tree: the songs collection as artists, their albums and the albums' titles; a
// double click on a title shows that song on the entry window.

#include <QDialog>

#include <functional>

class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

class frmTreeMp3 : public QDialog {
    Q_OBJECT
public:
    explicit frmTreeMp3(QWidget* parent = nullptr);

    // Loads the window, fills it and shows it modally; unloads it when closed.
    static void Mostra();
    // Takes the place of the modal show (tests): gets the filled window.
    static inline std::function<void(frmTreeMp3&)> MostraModale;

    // Fills the tree with the logged-in user's songs.
    void GeneraTree(QTreeWidget* albero);
    void Tv1_DblClick();

    QTreeWidget* Tv1 = nullptr;
    QPushButton* Command1 = nullptr;

    // The item role holding a title's song id.
    static constexpr int RuoloId = Qt::UserRole;
};
