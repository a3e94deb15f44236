#pragma once

#include <QByteArray>

#include <functional>

// Text for standard output, handed on in pieces of about 64 KB, so that a
// long list is written while it is made and never held whole. A piece that
// could not be written is remembered: every later Emit reports it too.
class PieceOutput {
public:
    // Takes each piece of the text; false when it could not be written.
    using Sink = std::function<bool(const QByteArray& piece)>;

    explicit PieceOutput(Sink sink);

    void Append(const QByteArray& text) { m_pending += text; }
    // Hands on what is held once it fills a piece, or whatever there is
    // when `force`. False once any piece could not be written.
    bool Emit(bool force);

private:
    Sink m_sink;
    QByteArray m_pending;
    bool m_ok = true;
};
