/*
 * Runs a whole send: reads an export file, makes one blocking clock call per record and reports
 * through SendProgress. A refusal by the clock becomes a message and the send goes on, while an
 * exception ends it and leaves the remaining records unsent. The PIS of each accepted employee
 * goes to a file for the host, shared by both batches.
 */
#include "sender/RegistrationSender.h"

#include "dll1510/ResultCodes.h"
#include "sender/RegistrationRecords.h"
#include "shared/HostFiles.h"
#include "shared/TextFile.h"

namespace {

// Passed to the pause function after each clock call, accepted or refused, so the total wait grows
// with the number of records.
constexpr int kPauseAfterCall = 100;

QString notFound(const char *file)
{
    return QStringLiteral("O arquivo %1 não foi encontrado").arg(hostfiles::name(file));
}

// The hourglass for as long as the send runs, however it ends.
class BusyWhileSending {
public:
    explicit BusyWhileSending(SendProgress &progress) : m_progress(progress) { m_progress.setBusy(true); }
    ~BusyWhileSending() { m_progress.setBusy(false); }
    BusyWhileSending(const BusyWhileSending &) = delete;
    BusyWhileSending &operator=(const BusyWhileSending &) = delete;

private:
    SendProgress &m_progress;
};

} // namespace

// The settings are kept by reference and read at each send, so they may still be blank here, but
// they must outlive this object, as must the clock and the progress target.
RegistrationSender::RegistrationSender(const EquipmentSettings &settings, ClockLibrary &clock, PauseFunction pause,
                                       SendProgress &progress)
    : m_settings(settings), m_clock(clock), m_pause(std::move(pause)), m_progress(progress)
{
}

void RegistrationSender::EnviaEmpresa()
{
    const QString path = m_settings.pathOf(hostfiles::name(hostfiles::kEmployer));
    if (!isRegularFile(path)) {
        m_progress.addMessage(notFound(hostfiles::kEmployer));
        return;
    }
    // Lives outside the block so that the busy state has ended before the result is listed.
    std::int32_t code = 0;
    {
        BusyWhileSending busy(m_progress);
        const QByteArrayList lines = readTextLines(path);
        // value(0) gives an empty line for an empty file, where at(0) would be out of range.
        const EmpresaRecord empresa = empresaFromLine(lines.value(0)); // only the first line is the employer
        code = m_clock.cadastroEmpresa(m_settings.IP, m_settings.Porta, empresa.TipoIdentificador,
                                       empresa.Identificador, empresa.CEI, empresa.RazaoSocial, empresa.Endereco);
        m_pause(kPauseAfterCall);
    }
    if (code == kronodex::empresa::kAceito)
        m_progress.addMessage(QStringLiteral("...concluído."));
    else
        m_progress.addMessage(QStringLiteral("Erro: ") + MensagemErroCadastroEmpresa(code));
}

void RegistrationSender::EnviaPessoas()
{
    const QString path = m_settings.pathOf(hostfiles::name(hostfiles::kEmployees));
    if (!isRegularFile(path)) {
        m_progress.addMessage(notFound(hostfiles::kEmployees));
        return;
    }
    {
        BusyWhileSending busy(m_progress);
        const QByteArrayList lines = readTextLines(path);
        // Counts the lines of the file, including those later dropped as too short or skipped for
        // a zero badge, so fewer calls may follow.
        m_progress.addMessage(QStringLiteral("Enviando %1 funcionários...").arg(lines.size()));
        // The clock calls hold up the event loop, so the list has to be painted before they start.
        m_progress.showMessagesNow();

        const EmployeeBatches batches = divideIntoBatches(lines);
        envia_lista(batches.exclusions);
        envia_lista(batches.others);
    }
    // Marks the end of the run, not its success: it also follows refusals, but an exception skips
    // it.
    m_progress.addMessage(QStringLiteral("...concluído"));
}

void RegistrationSender::envia_lista(const QByteArrayList &lines)
{
    // The file is emptied when the window starts, not here, so the second batch and later sends of
    // the same run add to it.
    LineAppender accepted(m_settings.pathOf(hostfiles::name(hostfiles::kAcceptedEmployees)));
    for (const QByteArray &line : lines) {
        // Tested before the conversion, so a skipped line costs neither a call nor a pause.
        if (isSkippedZeroBadge(line))
            continue;
        // A badge that is not a number raises here and ends the send; the employees before it stay
        // registered and listed as accepted.
        const FuncionarioRecord funcionario = funcionarioFromLine(line);
        const std::int32_t code = m_clock.cadastroFuncionario(m_settings.IP, m_settings.Porta, funcionario.Operacao,
                                                              funcionario.PIS, funcionario.Nome, funcionario.Cracha);
        m_pause(kPauseAfterCall);
        if (code == kronodex::funcionario::kAceito)
            accepted.append(funcionario.PIS);
        else
            m_progress.addMessage(QStringLiteral("Falha ao enviar funcionario... ") +
                                  MensagemErroCadastroFuncionario(code));
    }
}
