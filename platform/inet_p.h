#pragma once
// What the HTTP and FTP transfers share: driving one libcurl transfer while the program's
// events keep flowing.

#include <curl/curl.h>

namespace inet::detail {

// Runs the transfer already added to the multi handle until it ends or `annulla` turns true,
// processing the program's events between polls. Returns the transfer's result (`erroreMulti`
// when the multi handle itself fails); `inCorso` tells whether it was still running.
// A transfer's progress callback, as libcurl calls it (curl_off_t is a long long here).
using Progresso = int (*)(void* chi, long long, long long, long long, long long);

// The options every transfer sets alike: no signals, the error text into `errbuf`, progress
// through `progresso` with `chi`, and the connect and stall limits in seconds (0: none).
void ImpostaComuni(CURL* easy, char* errbuf, Progresso progresso, void* chi, int connessione,
                   int stallo);

CURLcode EseguiTrasferimento(CURLM* multi, CURL* easy, const bool& annulla, CURLcode erroreMulti,
                             int& inCorso);

} // namespace inet::detail
