#pragma once
// The main program's settings: strings addressed by section and key under the program's
// name in the per-user settings store. Section and key names compare without regard to
// case. Each user's keys live in SezioneUtente(); shared keys in "Settings" and "opzioni".

#include <QString>
#include <QStringView>

#include <array>

// Application name under which the program keeps its settings.
inline const QString Impostazioni = QStringLiteral("Velmora");

// "Settings\" and the logged-in user's name in capitals; built anew at every call from
// FileUtenteCorrente, so it is meaningful only while a user is logged in.
QString SezioneUtente();

// The stored text, or predefinito when the key or its section does not exist.
QString LeggiImpostazione(const QString& sezione, const QString& chiave,
                          const QString& predefinito);
// Creates the section and key as needed. The FTP password is never written here: a
// non-empty "ftppass" is refused (it belongs in the secret store).
void ScriviImpostazione(const QString& sezione, const QString& chiave, const QString& valore);

// Which section a key lives in.
enum class SezioneImpostazione { Utente, Settings, Opzioni };

inline const QString SezioneSettings = QStringLiteral("Settings");
inline const QString SezioneOpzioni = QStringLiteral("opzioni");

// A key of the table: its stored name, its section, and the text its readers fall back on
// when it is unset (where readers differ, the default of the reader that acts on the value;
// the other readers' defaults are named below).
struct ChiaveImpostazione {
    QStringView Nome;
    SezioneImpostazione Sezione;
    QStringView Predefinito;
};

// Built-in values that readers use when a key is unset.
inline constexpr QStringView CddbServerPredefinito = u"gnudb.gnudb.org";
inline constexpr QStringView CddbEmailPredefinita = u"utente@example.com";
// The options window shows this time-out while the key is unset; the lookup waits 30.
inline constexpr QStringView CddbTimeOutFinestraOpzioni = u"25";

inline constexpr ChiaveImpostazione ChiaveSaveAlways{u"SaveAlways", SezioneImpostazione::Utente,
                                                     u"no"};
inline constexpr ChiaveImpostazione ChiaveModalitaFacilitata{u"modalitàFacilitata",
                                                             SezioneImpostazione::Utente, u"2"};
inline constexpr ChiaveImpostazione ChiavePrimoPiano{u"PrimoPiano", SezioneImpostazione::Utente,
                                                     u"0"};
inline constexpr ChiaveImpostazione ChiaveMainLeft{u"MainLeft", SezioneImpostazione::Utente,
                                                   u"1000"};
inline constexpr ChiaveImpostazione ChiaveMainTop{u"MainTop", SezioneImpostazione::Utente, u"1000"};
inline constexpr ChiaveImpostazione ChiaveMainWidth{u"MainWidth", SezioneImpostazione::Utente,
                                                    u"9500"};
inline constexpr ChiaveImpostazione ChiaveMainHeight{u"MainHeight", SezioneImpostazione::Utente,
                                                     u"6500"};
inline constexpr ChiaveImpostazione ChiaveEsportaHtml{u"EsportaHtml", SezioneImpostazione::Utente,
                                                      u"True"};
inline constexpr ChiaveImpostazione ChiaveEsportaTxtSeparatore{u"EsportaTxtSeparatore",
                                                               SezioneImpostazione::Utente, u""};
inline constexpr ChiaveImpostazione ChiaveEsportaHtmlSeparatore{u"EsportaHtmlSeparatore",
                                                                SezioneImpostazione::Utente, u""};
inline constexpr ChiaveImpostazione ChiaveEsportaHtmlPulsanti{u"EsportaHtmlPulsanti",
                                                              SezioneImpostazione::Utente, u"0"};
inline constexpr ChiaveImpostazione ChiaveStampaImage{u"StampaImage", SezioneImpostazione::Utente,
                                                      u"0"};
inline constexpr ChiaveImpostazione ChiaveStampaRecord{u"StampaRecord", SezioneImpostazione::Utente,
                                                       u"0"};
inline constexpr ChiaveImpostazione ChiaveStampaQualita{u"StampaQualità",
                                                        SezioneImpostazione::Utente, u"0"};
// Empty: prints use courier, 12 points (italic for field names, bold for values).
inline constexpr ChiaveImpostazione ChiaveFontCampi{u"FontCampi", SezioneImpostazione::Utente, u""};
inline constexpr ChiaveImpostazione ChiaveFontValori{u"FontValori", SezioneImpostazione::Utente,
                                                     u""};
inline constexpr ChiaveImpostazione ChiaveAvvisoRubrica{u"AvvisoRubrica",
                                                        SezioneImpostazione::Utente, u"False"};
// The options window reads these two with an empty default and then shows the built-in value.
inline constexpr ChiaveImpostazione ChiaveCddbServer{u"cddbServer", SezioneImpostazione::Utente,
                                                     CddbServerPredefinito};
inline constexpr ChiaveImpostazione ChiaveCddbEmail{u"cddbEmail", SezioneImpostazione::Utente,
                                                    CddbEmailPredefinita};
// The options window reads it with an empty default and then shows CddbTimeOutFinestraOpzioni.
inline constexpr ChiaveImpostazione ChiaveCddbTimeOut{u"cddbTimeOut", SezioneImpostazione::Utente,
                                                      u"30"};
inline constexpr ChiaveImpostazione ChiaveStoreCddbToCDPlayer{u"storeCddbToCDPlayer.ini",
                                                              SezioneImpostazione::Utente, u"0"};
inline constexpr ChiaveImpostazione ChiaveChiudiCddbWindow{u"ChiudiCddbWindow",
                                                           SezioneImpostazione::Utente, u"0"};
inline constexpr ChiaveImpostazione ChiaveMp3Path{u"mp3path", SezioneImpostazione::Utente, u""};
inline constexpr ChiaveImpostazione ChiaveTag{u"tag", SezioneImpostazione::Utente, u""};
inline constexpr ChiaveImpostazione ChiaveRicorsioneMP3{u"ricorsioneMP3",
                                                        SezioneImpostazione::Utente, u""};
inline constexpr ChiaveImpostazione ChiaveFtpServer{u"ftpserver", SezioneImpostazione::Utente, u""};
inline constexpr ChiaveImpostazione ChiaveFtpUser{u"ftpuser", SezioneImpostazione::Utente, u""};
inline constexpr ChiaveImpostazione ChiaveFtpDirLocal{u"ftpdirlocal", SezioneImpostazione::Utente,
                                                      u""};
inline constexpr ChiaveImpostazione ChiaveFtpDirRemote{u"ftpdirremote", SezioneImpostazione::Utente,
                                                       u""};
// Read only for a plain value left from earlier; the password itself is kept by the secret store.
inline constexpr ChiaveImpostazione ChiaveFtpPass{u"ftppass", SezioneImpostazione::Utente, u""};
inline constexpr ChiaveImpostazione ChiaveVersione{u"versione", SezioneImpostazione::Settings, u""};
inline constexpr ChiaveImpostazione ChiaveSubversione{u"subversione", SezioneImpostazione::Settings,
                                                      u""};
inline constexpr ChiaveImpostazione ChiaveInstallPath{u"installpath", SezioneImpostazione::Settings,
                                                      u""};
inline constexpr ChiaveImpostazione ChiaveShellMp3{u"shellmp3", SezioneImpostazione::Opzioni, u""};
inline constexpr ChiaveImpostazione ChiaveShellMp3Class{u"shellmp3class",
                                                        SezioneImpostazione::Opzioni, u"mp3file"};

inline constexpr std::array<ChiaveImpostazione, 35> TutteLeChiavi{ChiaveSaveAlways,
                                                                  ChiaveModalitaFacilitata,
                                                                  ChiavePrimoPiano,
                                                                  ChiaveMainLeft,
                                                                  ChiaveMainTop,
                                                                  ChiaveMainWidth,
                                                                  ChiaveMainHeight,
                                                                  ChiaveEsportaHtml,
                                                                  ChiaveEsportaTxtSeparatore,
                                                                  ChiaveEsportaHtmlSeparatore,
                                                                  ChiaveEsportaHtmlPulsanti,
                                                                  ChiaveStampaImage,
                                                                  ChiaveStampaRecord,
                                                                  ChiaveStampaQualita,
                                                                  ChiaveFontCampi,
                                                                  ChiaveFontValori,
                                                                  ChiaveAvvisoRubrica,
                                                                  ChiaveCddbServer,
                                                                  ChiaveCddbEmail,
                                                                  ChiaveCddbTimeOut,
                                                                  ChiaveStoreCddbToCDPlayer,
                                                                  ChiaveChiudiCddbWindow,
                                                                  ChiaveMp3Path,
                                                                  ChiaveTag,
                                                                  ChiaveRicorsioneMP3,
                                                                  ChiaveFtpServer,
                                                                  ChiaveFtpUser,
                                                                  ChiaveFtpDirLocal,
                                                                  ChiaveFtpDirRemote,
                                                                  ChiaveFtpPass,
                                                                  ChiaveVersione,
                                                                  ChiaveSubversione,
                                                                  ChiaveInstallPath,
                                                                  ChiaveShellMp3,
                                                                  ChiaveShellMp3Class};

// The section a key of the table lives in (SezioneUtente() for per-user keys).
QString SezioneDi(const ChiaveImpostazione& chiave);
// A key of the table read from its own section with its own default.
QString LeggiImpostazione(const ChiaveImpostazione& chiave);
// The same key read with another reader's default.
QString LeggiImpostazione(const ChiaveImpostazione& chiave, const QString& predefinito);
void ScriviImpostazione(const ChiaveImpostazione& chiave, const QString& valore);

// The user's section for backup and restore. The export names the section with the user
// name as given (the file's spelling) and leaves out "ftppass"; false when the user has no
// section yet or the file could not be written. The import reads back such a file but
// touches nothing outside the program's own settings, whatever the file holds.
bool EsportaImpostazioniUtente(const QString& nomeUtente, const QString& percorsoFile);
bool ImportaImpostazioni(const QString& percorsoFile);
