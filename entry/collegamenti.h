#pragma once
// The links of the address book's mail and web boxes. Their texts may come from an import,
// so only a plain web address or one mail address is ever handed to the desktop.

#include <QString>

// An "http://" or "https://" link for a web box's text, "http://" put before an address
// given without a scheme; "" when the text is no web address (another scheme, blanks or
// control characters inside, no host).
QString LinkWeb(const QString& testo);

// A "mailto:" link to the single address of a mail box's text, percent-encoded so that no
// character of it can add a header or another recipient; "" when the text is not one mail
// address.
QString LinkMail(const QString& testo);
