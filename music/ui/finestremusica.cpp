#include "music/ui/finestremusica.h"

#include "entry/ui/frminserimento.h"
#include "mainwin/ui/frm1.h"
#include "music/ui/formmp3playlist.h"
#include "music/ui/frmcddb.h"

void InstallaFinestreMusica() {
    frmInserimento::FinestraSimili = [](const DatiSimili& dati) {
        FormMP3Playlist::MostraDatiSimili(dati);
    };
    frm1::FinestraCDDB = [] { frmCDDB::Mostra(); };
}
