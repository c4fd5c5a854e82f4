#pragma once
// What the HTTP and FTP transfers share: driving one libcurl transfer while the program's
// events keep flowing.

#include <curl/curl.h>

namespace inet::detail {

// Runs the transfer already added to the multi handle until it ends or `annulla` turns true,
// processing the program's events between polls. Returns the transfer's result (`erroreMulti`
// when the multi handle itself fails); `inCorso` tells whether it was still running.
CURLcode EseguiTrasferimento(CURLM* multi, CURL* easy, const bool& annulla, CURLcode erroreMulti,
                             int& inCorso);

} // namespace inet::detail
