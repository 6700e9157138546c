#include "compress/gz.h"

#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <streambuf>

#include "common/erro.h"

namespace vorel {
namespace {

// gzip's own header and trailer around the deflate stream.
constexpr int JanelaGzip = 15 + 16;
// Level 6 (gzip's default) takes nearly five times level 1's time for a file a fifth smaller.
constexpr int Nivel = 1;
constexpr size_t Bloco = size_t{1} << 18;

// One text wherever zlib finds the fault (a header, a block, the check at the end), so that
// every reader of the same file says the same.
constexpr const char* MotivoCorrompido = "corrompido: o fluxo comprimido nao confere";

[[noreturn]] void FalhaDoFluxo(const std::string& nome, const char* motivo) {
  throw EVorel(Formatar("arquivo gzip '%s' %s", nome.c_str(), motivo));
}

// The decompressed bytes of a gzip file, a block at a time; concatenated members are one text,
// as gzip reads them.
class TEntradaGz : public std::streambuf {
 public:
  explicit TEntradaGz(const std::string& nome)
      : nome_(nome), comprimido_(new char[Bloco]), texto_(new char[Bloco]) {
    errno = 0;
    arquivo_ = std::fopen(nome.c_str(), "rb");
    if (arquivo_ == nullptr)
      throw EVorel(Formatar("nao foi possivel abrir o arquivo '%s': %s", nome.c_str(),
                            MotivoDoSistema(errno != 0 ? errno : ENOENT).c_str()));
    if (inflateInit2(&z_, JanelaGzip) != Z_OK) {
      std::fclose(arquivo_);
      throw EVorel("zlib: sem memoria para descomprimir");
    }
  }
  ~TEntradaGz() override {
    inflateEnd(&z_);
    std::fclose(arquivo_);
  }
  TEntradaGz(const TEntradaGz&) = delete;
  TEntradaGz& operator=(const TEntradaGz&) = delete;

 protected:
  int_type underflow() override {
    if (gptr() < egptr()) return traits_type::to_int_type(*gptr());
    size_t n = 0;
    while (n == 0 && !fim_) n = Descomprimir();
    if (n == 0) return traits_type::eof();
    setg(texto_.get(), texto_.get(), texto_.get() + n);
    return traits_type::to_int_type(*gptr());
  }

 private:
  // Up to one block of text; sets fim_ at the end of the last member.
  size_t Descomprimir() {
    z_.next_out = reinterpret_cast<Bytef*>(texto_.get());
    z_.avail_out = static_cast<uInt>(Bloco);
    while (z_.avail_out > 0) {
      if (z_.avail_in == 0) {
        const size_t lidos = std::fread(comprimido_.get(), 1, Bloco, arquivo_);
        if (lidos == 0) {
          if (std::ferror(arquivo_) != 0)
            throw EVorel(Formatar("nao foi possivel ler o arquivo '%s'", nome_.c_str()));
          // The end of the file is the end of the text only right after a member's trailer.
          if (!entre_membros_) FalhaDoFluxo(nome_, "truncado: termina no meio do fluxo comprimido");
          fim_ = true;
          break;
        }
        z_.next_in = reinterpret_cast<Bytef*>(comprimido_.get());
        z_.avail_in = static_cast<uInt>(lidos);
      }
      if (entre_membros_) {
        entre_membros_ = false;
        if (inflateReset(&z_) != Z_OK) FalhaDoFluxo(nome_, MotivoCorrompido);
      }
      const int r = inflate(&z_, Z_NO_FLUSH);
      if (r == Z_STREAM_END) {
        entre_membros_ = true;
      } else if (r != Z_OK && r != Z_BUF_ERROR) {
        FalhaDoFluxo(nome_, MotivoCorrompido);
      }
    }
    return Bloco - z_.avail_out;
  }

  std::string nome_;
  std::FILE* arquivo_ = nullptr;
  z_stream z_{};
  std::unique_ptr<char[]> comprimido_, texto_;
  bool entre_membros_ = false;  // a whole member read; the next byte starts another or ends
  bool fim_ = false;
};

class TTextoGz : public std::istream {
 public:
  explicit TTextoGz(const std::string& nome) : std::istream(nullptr), buffer_(nome) {
    rdbuf(&buffer_);
    exceptions(std::ios::badbit);
  }

 private:
  TEntradaGz buffer_;
};

}  // namespace

bool NomeComprimido(const std::string& nome) {
  return nome.size() > 3 && nome.compare(nome.size() - 3, 3, ".gz") == 0;
}

std::unique_ptr<std::istream> AbrirComprimido(const std::string& nome) {
  return std::make_unique<TTextoGz>(nome);
}

struct TArquivoGz::TFluxo {
  z_stream z{};
  bool iniciado = false;
  std::string nome;
  std::unique_ptr<char[]> saida{new char[Bloco]};
};

TArquivoGz::TArquivoGz() : fluxo_(new TFluxo), bloco_(new char[TArquivo::TamanhoBloco]) {}

TArquivoGz::~TArquivoGz() {
  if (fluxo_->iniciado) deflateEnd(&fluxo_->z);
}

void TArquivoGz::Abrir(const TSaidaTemporaria& destino) {
  arquivo_.Abrir(destino);
  fluxo_->nome = destino.Destino();
  if (fluxo_->iniciado) deflateEnd(&fluxo_->z);
  fluxo_->z = z_stream{};
  if (deflateInit2(&fluxo_->z, Nivel, Z_DEFLATED, JanelaGzip, 8, Z_DEFAULT_STRATEGY) != Z_OK)
    throw EVorel("zlib: sem memoria para comprimir");
  fluxo_->iniciado = true;
  usado_ = 0;
}

void TArquivoGz::Comprimir(int modo) {
  z_stream& z = fluxo_->z;
  z.next_in = reinterpret_cast<Bytef*>(bloco_.get());
  z.avail_in = static_cast<uInt>(usado_);
  int r = Z_OK;
  do {
    z.next_out = reinterpret_cast<Bytef*>(fluxo_->saida.get());
    z.avail_out = static_cast<uInt>(Bloco);
    r = deflate(&z, modo);
    if (r == Z_STREAM_ERROR) FalhaDoFluxo(fluxo_->nome, "nao pode ser comprimido");
    arquivo_.Escrever(std::string_view(fluxo_->saida.get(), Bloco - z.avail_out));
  } while (z.avail_out == 0 || (modo == Z_FINISH && r != Z_STREAM_END));
  usado_ = 0;
}

void TArquivoGz::Despejar() { Comprimir(Z_NO_FLUSH); }

void TArquivoGz::Escrever(std::string_view texto) {
  while (!texto.empty()) {
    if (usado_ == TArquivo::TamanhoBloco) Despejar();
    const size_t n = std::min(texto.size(), TArquivo::TamanhoBloco - usado_);
    texto.copy(bloco_.get() + usado_, n);
    usado_ += n;
    texto.remove_prefix(n);
  }
}

void TArquivoGz::Fechar() {
  Comprimir(Z_FINISH);
  deflateEnd(&fluxo_->z);
  fluxo_->iniciado = false;
  arquivo_.Fechar();
}

int64_t Comprimir(const std::string& origem, const TSaidaTemporaria& destino) {
  TArquivoGz saida;
  saida.Abrir(destino);
  LerEmBlocos(origem, [&saida](std::string_view b) { saida.Escrever(b); });
  saida.Fechar();
  return saida.Tamanho();
}

std::string TDescomprimido::NaMensagem(std::string mensagem) const {
  for (size_t i = 0; (i = mensagem.find(Caminho(), i)) != std::string::npos; i += gz_.size())
    mensagem.replace(i, Caminho().size(), gz_);
  return mensagem;
}

TDescomprimido::TDescomprimido(const std::string& gz) : gz_(gz), texto_("texto") {
  const std::unique_ptr<std::istream> entrada = AbrirComprimido(gz);
  TArquivo texto;
  // Only the scratch file's own faults are reworded; the stream's name the gzip file already.
  const auto escrevendo = [&gz](const auto& passo) {
    try {
      passo();
    } catch (const EVorel& falha) {
      throw EVorel(Formatar("nao foi possivel descomprimir '%s' na pasta temporaria '%s': %s",
                            gz.c_str(), PastaTemporaria().c_str(), falha.what()));
    }
  };
  escrevendo([&] { texto.Abrir(texto_.Caminho(), "w"); });
  for (;;) {
    char* p = nullptr;
    escrevendo([&] { p = texto.Reservar(TArquivo::TamanhoBloco); });
    entrada->read(p, static_cast<std::streamsize>(TArquivo::TamanhoBloco));
    const auto n = static_cast<size_t>(entrada->gcount());
    texto.Avancar(n);
    if (n < TArquivo::TamanhoBloco) break;
  }
  escrevendo([&] { texto.Fechar(); });
}

}  // namespace vorel
