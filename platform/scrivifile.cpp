/*
 * Data goes into QSaveFile's temporary file, which replaces the target only at commit. Once set,
 * m_errore makes every later Scrivi and Concludi fail.
 */
#include "platform/scrivifile.h"

#include <fcntl.h>

bool ScriviFileIntero(const QString& percorso, const QByteArray& dati) {
    FileInPezzi f(percorso);
    return f.Scrivi(dati) && f.Concludi();
}

bool FileInPezzi::apri() {
    if (!m_aperto && !m_errore) {
        m_aperto = m_file.open(QIODevice::WriteOnly);
        m_errore = !m_aperto;
    }
    return !m_errore;
}

bool FileInPezzi::Scrivi(QByteArrayView pezzo) {
    if (!apri())
        return false;
    // flush() hands Qt's buffer to the kernel; without it sync_file_range could find nothing to
    // write yet.
    if (m_file.write(pezzo.data(), pezzo.size()) != pezzo.size() || !m_file.flush()) {
        m_errore = true;
        return false;
    }
    // Only a hint to start the disk writes now; the commit's sync still waits for them all.
    sync_file_range(m_file.handle(), m_scritti, pezzo.size(), SYNC_FILE_RANGE_WRITE);
    m_scritti += pezzo.size();
    return true;
}

bool FileInPezzi::Concludi() {
    // Opening here too means that Concludi without any piece leaves an empty file.
    if (!apri()) {
        if (m_aperto)
            m_file.cancelWriting();
        return false;
    }
    return m_file.commit();
}
