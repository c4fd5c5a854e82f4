/*
 * Fills the static function hooks of the main, entry and related-records windows with lambdas that
 * call this part's windows. It must run before a FormMP3Playlist is built, because that
 * constructor enables its tag button only if ApriEditorTag is already set.
 */
#include "music/ui/finestremusica.h"

#include "core/ui/utilitafinestre.h"
#include "entry/ui/frminserimento.h"
#include "mainwin/ui/frm1.h"
#include "music/ui/formmp3playlist.h"
#include "music/ui/frmcddb.h"
#include "music/ui/frmedittag.h"
#include "music/ui/frmmp3.h"
#include "music/ui/frmtreemp3.h"

void InstallaFinestreMusica() {
    frmInserimento::FinestraSimili = [](const DatiSimili& dati) {
        FormMP3Playlist::MostraDatiSimili(dati);
    };
    frm1::FinestraCDDB = [] { frmCDDB::Mostra(); };
    frm1::ApriImportazioneMp3 = [](frm1& principale) { frmMP3::Apri(principale); };
    frm1::DimensioneImportazioneMp3 = [] { return frmMP3::DimensioneIniziale(); };
    // A restore replaces the database under the MP3 import window: it closes with the others.
    frm1::ScaricaMP3 = [] { ScaricaFinestra(frmMP3::Caricato()); };
    frmInserimento::ApriEditorTag = [](const QString& file) { frmEditTAG::Mostra(file); };
    frmInserimento::ApriAlberoMp3 = [] { frmTreeMp3::Mostra(); };
    // The list window passed in is ignored; the editor gets only the row number, counted from 1.
    FormMP3Playlist::ApriEditorTag = [](FormMP3Playlist&, int riga) {
        frmEditTAG::MostraDaLista(riga);
    };
}
