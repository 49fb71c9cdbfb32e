// Where a writer puts its output piece by piece: a document or a compound file goes to its file as it
// is made, instead of being built whole in memory beside the message it comes from.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace velquin
{

class ByteSink
{
public:
    virtual ~ByteSink() = default;
    // Takes the next bytes of the output. Pieces may be of any size; the sink keeps none of them.
    virtual void Write(std::string_view bytes) = 0;
};

// The sink that gathers everything into one string (for callers that want the whole output in memory).
class StringSink final : public ByteSink
{
public:
    explicit StringSink(std::string& out) : m_out(out) {}
    void Write(std::string_view bytes) override { m_out.append(bytes); }

private:
    std::string& m_out;
};

// Writes a whole output into the sink it is given. May throw; what it wrote is then incomplete.
using ByteProducer = std::function<void(ByteSink&)>;

} // namespace velquin
