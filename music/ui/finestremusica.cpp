#include "music/ui/finestremusica.h"

#include "entry/ui/frminserimento.h"
#include "mainwin/ui/frm1.h"
#include "music/ui/formmp3playlist.h"
#include "music/ui/frmmp3.h"

void InstallaFinestreMusica() {
    frmInserimento::FinestraSimili = [](const DatiSimili& dati) {
        FormMP3Playlist::MostraDatiSimili(dati);
    };
    frm1::ApriImportazioneMp3 = [](frm1& principale) { frmMP3::Apri(principale); };
}
