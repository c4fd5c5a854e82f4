#include "music/ui/finestremusica.h"

#include "entry/ui/frminserimento.h"
#include "music/ui/formmp3playlist.h"

void InstallaFinestreMusica() {
    frmInserimento::FinestraSimili = [](const DatiSimili& dati) {
        FormMP3Playlist::MostraDatiSimili(dati);
    };
}
