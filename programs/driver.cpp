// The smoothing benchmark: reads "Zelbo.ppm", times one call of the program's
// Filtro (the suite's passes and radius, from cmake/suite.cmake) on the OpenMP
// wall clock, prints the program's cell of the comparison table and writes
// "zelbo-fil.ppm". Only the filter lies inside the timed interval; reading,
// writing and printing do not.
//
// Sizing: every version does about 289 x 3 multiply-adds per pixel and pass;
// what differs is the number of parallel regions per pass: 1 (smooth4), rows
// (smooth3), rows x cols (smooth2) and about 17 x rows x cols (smooth1). Pick
// a picture for which smooth4's time is well above the clock's resolution and
// smooth1's number of regions is affordable.
//
// With SMOOTHING_REPORT_TEAM set and not empty, a successful run ends its output
// with "Hilos por region: N\n", N the team size that the filter's regions got,
// right after the report (whose row a cell may leave open): cut off, it leaves
// the usual output. The sweep checks it for programs whose cell doesn't show it.
// With SMOOTHING_REPORT_TIME set and not empty, "Tiempo del filtro: S\n" comes
// before it, S the filter's time (t1 - t0) in seconds with 9 decimals: the cell
// rounds a short run's time to a few per cent, and the sweep reckons with this.
// With SMOOTHING_REPORT_PARTS set and not empty, the filter call measures its
// parts (filter_parts.h), and "Partes del filtro: secuencial=S regiones=R
// cerrojo=L desequilibrio=I trabajo=W\n" comes next: each part of the suite's
// table (cmake/suite.cmake) by its word, in the table's order, in seconds with
// 9 decimals. They add up to the call's time as the filter measures it, within
// t1 - t0 by the call itself.
//
// The measured parts include "tomado", the time that others took from the
// call's threads (taken_time.h): the most that one thread waited for its
// processor, or had it taken by the host, over the call, taken out of the
// parts it lengthened; and "arranque", the runtime's own start where the call
// is the process's first. With SMOOTHING_REPORT_TAKEN set and not empty,
// "Tiempo tomado por otros: cpuC=S ...\n" comes right after the filter's time:
// per thread that ran in the call, the processor it ran on and the seconds
// taken from it, read outside the timed interval; nothing after the colon where
// the kernel doesn't give them.
//
// SMOOTHING_WINDOW_PATH, when set and not empty, names the stretch routine's
// path to take instead of the best one; a name that this build doesn't carry
// or the processor can't run ends the run before anything else, with one line
// that lists the paths it runs, and status 1.
//
// Exit status: 0 success, 1 the picture can't be read or the path named can't
// be taken, 2 the filter failed,
// 3 the smoothed picture can't be written, 4 standard output can't take the
// report.
#include <omp.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "filter_parts.h"
#include "filtro.h"
#include "ppm.h"
#include "report.h"
#include "suite_table.h"
#include "taken_time.h"
#include "window_path_choice.h"

namespace {

constexpr char input_path[] = "Zelbo.ppm";
constexpr char output_path[] = "zelbo-fil.ppm";

// Whether the variable is set and not empty.
bool asked(const char* variable) {
  const char* value = std::getenv(variable);
  return value != nullptr && value[0] != '\0';
}

// The default team size, as a parallel region of the runtime's default size
// sees it.
int default_team_size() {
  int count = 0;
#pragma omp parallel default(none) shared(count)
  if (omp_get_thread_num() == 0) count = omp_get_num_threads();
  return count;
}

// The steps of one run; returns the exit status.
int run() {
  // The program's report is chosen by its build (see programs/CMakeLists.txt).
  const Report& report = SMOOTHING_REPORT;

  if (const WindowPathChoice path = chosen_window_path(); !path.refusal.empty()) {
    std::printf("%s\n", path.refusal.c_str());
    return 1;
  }

  RasterHandle source;
  int rows = 0;
  int cols = 0;
  if (lee_ppm(input_path, &source.table, &rows, &cols) != 0) {
    std::printf("Error al leer el fichero %s\n", input_path);
    return 1;
  }
  if (report.shows_opened_picture) std::printf("Abierta una imagen de n:%d, m:%d\n", rows, cols);

  RasterHandle destination(make_raster(rows, cols));
  if (destination.table == nullptr) {
    std::puts("Error al aplicar el filtro");
    return 2;
  }

  const bool reports_parts = asked("SMOOTHING_REPORT_PARTS");
  const bool reports_taken = asked("SMOOTHING_REPORT_TAKEN");
  FilterParts parts;
  const PartsRequest measuring(reports_parts ? &parts : nullptr);

  // The threads' clocks are read outside the timed interval, and without a
  // region of their own: one before the call would start the runtime and the
  // team's threads there instead of in the call. The team's threads begun in
  // the call are read from their start.
  const bool reads_taken = reports_parts || reports_taken;
  const TakenReading before = reads_taken ? read_taken() : TakenReading{};
  const double t0 = omp_get_wtime();
  const int filtered = Filtro(suite_passes, suite_radius, source.table, destination.table, rows, cols);
  const double t1 = omp_get_wtime();
  const TakenReading after = reads_taken ? read_taken() : TakenReading{};
  if (filtered != 0) {
    std::puts("Error al aplicar el filtro");
    return 2;
  }
  const std::vector<ThreadTaken> taken = taken_between(before, after);
  if (reports_parts) take_out(parts, most_taken(taken));

  const bool reports_team = asked("SMOOTHING_REPORT_TEAM");
  const int thread_count =
      !report.header_line.empty() || reports_team ? default_team_size() : 0;
  if (!report.header_line.empty())
    std::printf("%.*s\n", static_cast<int>(report.header_line.size()), report.header_line.data());
  report.print_cell(thread_count, t1 - t0);

  if (escribe_ppm(output_path, destination.table, rows, cols) != 0) {
    std::puts("Error al escribir la imagen");
    return 3;
  }
  if (asked("SMOOTHING_REPORT_TIME")) std::printf("Tiempo del filtro: %.9f\n", t1 - t0);
  if (reports_taken) {
    std::fputs("Tiempo tomado por otros:", stdout);
    for (const ThreadTaken& thread : taken) std::printf(" cpu%d=%.9f", thread.cpu, thread.seconds);
    std::putchar('\n');
  }
  if (reports_parts) {
    std::fputs("Partes del filtro:", stdout);
    for (const SuitePart& part : suite_parts) std::printf(" %s=%.9f", part.word, parts.*part.seconds);
    std::putchar('\n');
  }
  if (reports_team) std::printf("Hilos por region: %d\n", thread_count);
  return 0;
}

// The report is the run's result: when standard output can't take it (a full
// disk, a closed descriptor) the run has failed even if every step succeeded,
// and standard error is the only channel left to say why. A failed step's
// message is lost with the rest, so status 4 takes that step's place.
int deliver_report(int status) {
  if (std::fflush(stdout) == 0 && std::ferror(stdout) == 0) return status;
  std::fputs("Error al escribir la salida estandar\n", stderr);
  return 4;
}

}  // namespace

int main() { return deliver_report(run()); }
