#pragma once
// The read-only file stream the tag layer hands TagLib. TagLib reads a file in many small
// pieces, seeking back and forth over its head and tail; here each piece comes from a few
// cached blocks read with pread, so those reads cost no system call. The file is opened
// once; a file that shrinks while it is read gives short reads, never a fault.

#include <QByteArray>
#include <QString>

#include <taglib/tiostream.h>

#include <array>

namespace id3 {

class FlussoLettura : public TagLib::IOStream {
public:
    enum class Stato { Aperto, NonTrovato, NonLeggibile };

    static constexpr long ByteBlocco = 8192;
    static constexpr int NumeroBlocchi = 4;

    // Opens a regular file for reading; anything else (a folder, a device) is NonTrovato.
    explicit FlussoLettura(const QString& percorso);
    ~FlussoLettura() override;
    FlussoLettura(const FlussoLettura&) = delete;
    FlussoLettura& operator=(const FlussoLettura&) = delete;

    Stato stato() const { return m_stato; }

    TagLib::FileName name() const override { return m_nome.constData(); }
    TagLib::ByteVector readBlock(unsigned long length) override;
    // Nothing is ever written through this stream.
    void writeBlock(const TagLib::ByteVector&) override {}
    void insert(const TagLib::ByteVector&, unsigned long, unsigned long) override {}
    void removeBlock(unsigned long, unsigned long) override {}
    void truncate(long) override {}
    bool readOnly() const override { return true; }
    bool isOpen() const override { return m_fd >= 0; }
    // Like a C stream: a position before the start is refused, one past the end is kept.
    void seek(long offset, Position p = Beginning) override;
    long tell() const override { return m_pos; }
    // The size the file had when it was opened.
    long length() override { return m_lunghezza; }

private:
    struct Blocco {
        long inizio = -1; // offset of the block, -1 while empty
        long byte = 0;    // bytes it holds (fewer at the end of the file)
        unsigned uso = 0; // when it was last used, for replacing the oldest
        std::array<char, ByteBlocco> dati;
    };

    // Reads up to n bytes at `da` into `dove`, however many calls it takes; the bytes read.
    long leggi(char* dove, long n, long da) const;
    const Blocco& blocco(long inizio);

    QByteArray m_nome;
    int m_fd = -1;
    Stato m_stato = Stato::NonLeggibile;
    long m_lunghezza = 0;
    long m_pos = 0;
    unsigned m_orologio = 0;
    std::array<Blocco, NumeroBlocchi> m_blocchi;
};

} // namespace id3
