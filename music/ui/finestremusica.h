#pragma once
// The music part's windows sit above the entry window's library, so they are put where the
// entry window opens them once, at program start.

// Installs the related-records window for the entry window's find-similar lookups and the
// CD lookup and MP3 import windows for the main window's menu, the tag editor and the song tree for
// the entry window's buttons and the tag editor for the related-records window.
void InstallaFinestreMusica();
