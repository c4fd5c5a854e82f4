/*
 * Builds a window's controls from a collection's field definitions and keeps track of them. Each
 * kind of control has its own array, whose element 0 is a hidden template, so real controls start
 * at index 1 and their key is made from array name and index. CaricaControlliCollezione empties
 * the window, creates a control for each field and then stores the key-to-field map;
 * CreaControlloDaCampo can also add a single control later, and then updates the map and the Tab
 * chain at once.
 */
#include "plus/ui/finestracampi.h"

#include "plus/modello.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QSlider>
#include <QToolBar>

namespace {

const char* const ProprietaChiave = "chiave";
const char* const ProprietaIdCampo = "idCampo";

// A new element of an array: the next index after the highest one.
template <typename T> T* nuovoElemento(std::vector<QPointer<T>>& array, QWidget* w) {
    auto* c = new T(w);
    array.push_back(c);
    return c;
}

} // namespace

FinestraCampi::FinestraCampi(const QString& nome, QWidget* parent) : QWidget(parent) {
    setObjectName(nome);
    // Element 0 of every array: the hidden templates.
    Text1.push_back(new QLineEdit(this));
    Memo1.push_back(new QPlainTextEdit(this));
    Combo1.push_back(new QComboBox(this));
    List1.push_back(new QListWidget(this));
    Check1.push_back(new QCheckBox(this));
    Slider1.push_back(new QSlider(Qt::Horizontal, this));
    Image1.push_back(new QLabel(this));
    Label1.push_back(new QLabel(this));
    for (QWidget* t : std::initializer_list<QWidget*>{Text1[0], Memo1[0], Combo1[0], List1[0],
                                                      Check1[0], Slider1[0], Image1[0], Label1[0]})
        t->hide();
    if (nome == QLatin1String("frmRecord")) {
        Toolbar1 = new QToolBar(this);
        Toolbar1->setObjectName(QStringLiteral("Toolbar1"));
        Toolbar1->setGeometry(0, 0, 640, 38);
    }
}

QString FinestraCampi::Chiave(const QWidget* controllo) {
    return controllo ? controllo->property(ProprietaChiave).toString() : QString();
}

// Gives 0 for a null pointer and also for a widget that was never given a field id, such as a
// template.
qint32 FinestraCampi::IdCampo(const QWidget* controllo) {
    return controllo ? controllo->property(ProprietaIdCampo).toInt() : 0;
}

QRect FinestraCampi::EstensioneControlli() const {
    QRect r;
    for (const QWidget* c : m_controlli)
        if (!c->isHidden())
            r |= c->geometry();
    for (size_t i = 1; i < Label1.size(); ++i)
        if (Label1[i] && !Label1[i]->isHidden())
            r |= Label1[i]->geometry();
    return r;
}

void FinestraCampi::registra(QWidget* controllo, const QString& chiave) {
    controllo->setObjectName(chiave);
    controllo->setProperty(ProprietaChiave, chiave);
    m_controlli.push_back(controllo);
}

void FinestraCampi::inserisciInTab(QWidget* controllo, qint32 posizione) {
    // A stored position outside the list is brought to its nearest end: with 3 controls listed, 7
    // appends and -1 goes first. A control given a position already taken pushes the earlier one
    // back.
    const auto dove = std::clamp<qint64>(posizione, 0, qint64(m_ordineTab.size()));
    m_ordineTab.insert(m_ordineTab.begin() + dove, controllo);
    controllo->setFocusPolicy(Qt::StrongFocus);
    // While a whole collection is loading the chain is left alone; it is linked once at the end.
    if (!m_costruzione)
        concatenaTab();
}

void FinestraCampi::concatenaTab() {
    for (size_t i = 1; i < m_ordineTab.size(); ++i)
        QWidget::setTabOrder(m_ordineTab[i - 1], m_ordineTab[i]);
}

// Deletes all but the templates and then clears the lists that name the deleted controls, so no
// later step meets a dangling pointer. A control already destroyed reads as null, and deleting
// null does nothing. TabellaFormule also keeps one blank element at index 0.
void FinestraCampi::Scarica() {
    auto svuota = [](auto& array) {
        for (size_t i = 1; i < array.size(); ++i)
            delete array[i].data();
        array.resize(1);
    };
    svuota(Text1);
    svuota(Memo1);
    svuota(Combo1);
    svuota(List1);
    svuota(Check1);
    svuota(Slider1);
    svuota(Image1);
    svuota(Label1);
    m_controlli.clear();
    m_ordineTab.clear();
    m_mappaInAttesa.clear();
    TabellaFormule.assign(1, RigaFormula{});
}

void CaricaElementiLista(const QString& testo, QWidget* lista) {
    const QStringList voci = ElementiLista(testo);
    if (auto* l = qobject_cast<QListWidget*>(lista))
        l->addItems(voci);
    else if (auto* c = qobject_cast<QComboBox*>(lista))
        c->addItems(voci);
}

// The type, compared in lower case, picks the array and the setup; the steps after the chain are
// common to all kinds. An unknown type returns nullptr before anything is registered or mapped.
QWidget* CreaControlloDaCampo(FinestraCampi& w, const DefinizioneCampo& r) {
    const QString tipo = r.tipo.toLower();
    const bool consulta = w.ModoConsultazione;
    QWidget* c = nullptr;
    QString chiave;
    if (tipo == QLatin1String("textbox")) {
        auto* t = nuovoElemento(w.Text1, &w);
        t->setReadOnly(consulta);
        c = t;
        chiave = ChiaveControllo(QStringLiteral("Text1"), int(w.Text1.size()) - 1);
    } else if (tipo == QLatin1String("memo")) {
        auto* m = nuovoElemento(w.Memo1, &w);
        m->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        m->setReadOnly(consulta);
        c = m;
        chiave = ChiaveControllo(QStringLiteral("Memo1"), int(w.Memo1.size()) - 1);
    } else if (tipo == QLatin1String("combo")) {
        auto* k = nuovoElemento(w.Combo1, &w);
        k->setEditable(false);
        CaricaElementiLista(r.special, k);
        k->setCurrentIndex(-1); // nothing chosen until a value says so
        c = k;
        chiave = ChiaveControllo(QStringLiteral("Combo1"), int(w.Combo1.size()) - 1);
    } else if (tipo == QLatin1String("list")) {
        auto* l = nuovoElemento(w.List1, &w);
        CaricaElementiLista(r.special, l);
        c = l;
        chiave = ChiaveControllo(QStringLiteral("List1"), int(w.List1.size()) - 1);
    } else if (tipo == QLatin1String("checkbox")) {
        auto* k = nuovoElemento(w.Check1, &w);
        k->setText(r.etichetta.isEmpty() ? r.nome : r.etichetta);
        c = k;
        chiave = ChiaveControllo(QStringLiteral("Check1"), int(w.Check1.size()) - 1);
    } else if (tipo == QLatin1String("slider")) {
        auto* s = nuovoElemento(w.Slider1, &w);
        s->setOrientation(Qt::Horizontal);
        s->setTickPosition(QSlider::TicksBelow);
        const auto [minimo, massimo] = LimitiSlider(r.special);
        // An upper limit below the lower one is raised to it: 10 and 5 give a slider fixed at 10.
        s->setRange(minimo, std::max(minimo, massimo));
        c = s;
        chiave = ChiaveControllo(QStringLiteral("Slider1"), int(w.Slider1.size()) - 1);
    } else if (tipo == QLatin1String("image")) {
        auto* i = nuovoElemento(w.Image1, &w);
        i->setScaledContents(AdattaImmagine(r.special));
        i->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        i->setFrameShape(QFrame::Box);
        c = i;
        chiave = ChiaveControllo(QStringLiteral("Image1"), int(w.Image1.size()) - 1);
    } else {
        return nullptr;
    }
    // Text boxes and memos are only read-only when consulting, so their text can still be selected
    // and scrolled; the other kinds are disabled.
    if (consulta && !qobject_cast<QLineEdit*>(c) && !qobject_cast<QPlainTextEdit*>(c))
        c->setEnabled(false);
    w.registra(c, chiave);
    c->setProperty(ProprietaIdCampo, r.id);
    // During a full load the pair waits in m_mappaInAttesa and is written with the others; a
    // control added alone is stored immediately.
    if (w.m_costruzione)
        w.m_mappaInAttesa.emplace_back(chiave, r.id);
    else
        ScriviMappa(r.idCollezione, chiave, r.id);

    c->show();
    if (!qobject_cast<QLabel*>(c)) // a picture takes no place in the tab order
        w.inserisciInTab(c, r.tabindex);
    const bool record = w.objectName() == QLatin1String("frmRecord");
    // Field positions do not count the toolbar, so in the record window they move down by its
    // height: with 38, a top of 100 becomes 138.
    const int top = r.top + (record && w.Toolbar1 ? w.Toolbar1->height() : 0);
    // A drop-down list keeps the height the platform gives it.
    const int altezza = qobject_cast<QComboBox*>(c) ? c->sizeHint().height() : r.height;
    // Negative stored sizes become 0. The geometry has to be set before the caption is placed,
    // since the caption takes its position from the control.
    c->setGeometry(r.left, top, std::max(0, r.width), std::max(0, altezza));
    if (record)
        c->setToolTip(r.tooltip);
    // A check box shows its caption itself. For the rest a label goes 20 above the control, tagged
    // with the control's key so that the two can be matched.
    if (!qobject_cast<QCheckBox*>(c) && !r.etichetta.isEmpty()) {
        auto* l = nuovoElemento(w.Label1, &w);
        l->setText(r.etichetta);
        l->adjustSize();
        l->move(c->x(), c->y() - 20);
        l->setProperty(FinestraCampi::ProprietaTag, chiave);
        l->setBuddy(c);
        l->show();
        c->setAccessibleName(r.etichetta);
    } else if (!qobject_cast<QCheckBox*>(c)) {
        c->setAccessibleName(r.nome);
    }
    return c;
}

void CaricaControlliCollezione(FinestraCampi& w, qint32 idCollezione) {
    EliminaMappa(idCollezione);
    // Read before the window is emptied, so a failed read leaves the present controls standing.
    const std::vector<DefinizioneCampo> campi = LeggiCampi(idCollezione);
    w.Scarica();
    // The map and the Tab chain are written once, for the whole window.
    struct Costruzione {
        FinestraCampi& w;
        explicit Costruzione(FinestraCampi& f) : w(f) { w.m_costruzione = true; }
        // Runs on an exception too, so the window never stays in loading mode and the controls
        // made so far are still linked for Tab.
        ~Costruzione() {
            w.m_costruzione = false;
            w.concatenaTab();
            w.m_mappaInAttesa.clear();
        }
        Costruzione(const Costruzione&) = delete;
        Costruzione& operator=(const Costruzione&) = delete;
    } costruzione(w);
    for (const DefinizioneCampo& r : campi)
        CreaControlloDaCampo(w, r);
    // Has to come while costruzione is still alive, because its destructor clears the pending
    // pairs.
    ScriviMappa(idCollezione, w.m_mappaInAttesa);
}
