#pragma once
// The main program's version: shown by the about box, compared by the update check.

constexpr int VersioneMaggiore = 1;
constexpr int VersioneMinore = 0;
constexpr int VersioneRevisione = 0;
