#pragma once
// The music part's windows sit above the entry window's library, so they are put where the
// entry window opens them once, at program start.

// Installs the related-records window for the entry window's find-similar lookups and the
// MP3 import window for the main window's menu.
void InstallaFinestreMusica();
