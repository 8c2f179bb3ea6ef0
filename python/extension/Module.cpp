// The extension module behind the marrowby package: the table sets of this process, each with a
// plug-in instance of its own, and grouping a
// frame's columns on several threads outside the interpreter lock.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <algorithm>
#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "AnswerArrays.h"
#include "FrameColumns.h"
#include "FrameGrouping.h"
#include "FrameSpells.h"
#include "HostPlugin.h"
#include "host/answers/GroupSummary.h"
#include "host/grouping/GroupingEngine.h"

namespace py = pybind11;

namespace marrowby::python {

namespace {

// Runs grouped ahead of the one being converted, per worker: bounds the memory when the
// interpreter's thread is the slower.
constexpr unsigned kRunsInFlightPerJob = 4;

ValueRules valueRules(py::object convertOther, const std::vector<py::object>& missing,
                      py::object rowName) {
  ValueRules rules;
  rules.convertOther = std::move(convertOther);
  rules.missing = missing;
  rules.rowName = [rowName](std::size_t row) {
    return rowName.is_none() ? std::to_string(row) : rowName(row).cast<std::string>();
  };
  return rules;
}

const char* outcomeName(host::TablePreparation::Outcome outcome) {
  switch (outcome) {
    case host::TablePreparation::Outcome::Ready:
      return "ready";
    case host::TablePreparation::Outcome::SomeModesUnprepared:
      return "some modes unprepared";
    case host::TablePreparation::Outcome::TableLoadError:
      return "table load error";
    case host::TablePreparation::Outcome::Failed:
      break;
  }
  return "failed";
}

// The tables of folder prepared by a private instance of the plug-in at plugin: the outcome of
// the preparation as a dict, with "tables" the HostTables when it is ready (else None).
py::dict openTables(const std::string& plugin, const std::string& folder,
                    const std::optional<std::string>& keyFile, bool demoTables) {
  host::InstanceSettings settings;
  settings.plugin = plugin;
  settings.folder = folder;
  settings.keyFile = keyFile;
  settings.demoTables = demoTables;
  host::TablePreparation preparation;
  std::shared_ptr<HostTables> tables;
  {
    py::gil_scoped_release release;
    tables = HostTables::open(settings, preparation);
  }
  py::dict result;
  result["outcome"] = outcomeName(preparation.outcome);
  result["folder"] = preparation.folder;
  result["message"] = preparation.message;
  result["plugin_message"] = preparation.pluginMessage;
  result["plugin_called"] = preparation.pluginCalled;
  result["unprepared_modes"] = preparation.unpreparedModes;
  result["tables"] = tables ? py::cast(tables) : py::none();
  return result;
}

py::dict identityOf(const host::PluginLibrary& library, const std::string& path) {
  const PluginInfo info = library.info();
  py::dict result;
  result["plugin"] = path;
  result["name"] = library.name();
  result["description"] = library.description();
  result["protocol_format"] = library.protocolFormat();
  result["version_major"] = library.versionMajor();
  result["version_minor"] = library.versionMinor();
  result["version"] = library.version();
  result["kind"] = info.kind != nullptr ? info.kind : "";
  return result;
}

// The identity of the plug-in file at path, loaded as it is (never prepared) and left loaded.
py::dict fileIdentity(const std::string& path) {
  std::string error;
  std::optional<host::PluginLibrary> library = host::PluginLibrary::open(path, error);
  if (!library) throw std::runtime_error("cannot load the plug-in: " + error);
  return identityOf(*library, path);
}

py::dict tableSet(const HostTables& tables) {
  py::dict result;
  result["name"] = tables.tables().name;
  result["folder"] = tables.tables().folder;
  const std::string& digest = tables.tables().sumsDigest;
  result["sha256sums"] = digest.empty() ? py::object(py::none()) : py::object(py::str(digest));
  return result;
}

// The plug-in's answer to one request through serve (CS_Process or CS_Explain), the interpreter
// lock released meanwhile.
using Serve = std::size_t (host::PluginLibrary::*)(const char*, std::vector<char>&) const;
std::string answer(const HostTables& tables, const std::string& request, Serve serve) {
  const std::shared_ptr<const host::PluginInstance> instance = tables.instance();
  std::vector<char> buffer;
  std::size_t length = 0;
  {
    py::gil_scoped_release release;
    length = (instance->library().*serve)(request.c_str(), buffer);
  }
  return length == 0 ? std::string() : std::string(buffer.data(), length);
}

py::object sendableText(py::handle value, py::object convertOther,
                        const std::vector<py::object>& missing) {
  const ValueRules rules = valueRules(std::move(convertOther), missing, py::none());
  std::string text;
  if (!marrowby::python::valueText(value, rules, text)) return py::none();
  return py::str(text);
}

// The names a frame's columns are read by, as marrowby group reads a CSV header: renamed by the
// (FROM, TO) entries of columns, then matched to the fields ignoring case. (names, notes).
py::tuple columnNames(const HostTables& tables, const std::vector<std::string>& names,
                      const std::vector<std::pair<std::string, std::string>>& columns) {
  const std::shared_ptr<const host::PluginInstance> instance = tables.instance();
  host::ColumnMap map;
  for (const auto& [from, to] : columns) {
    const host::Status added = map.add(from, to, "entry \"" + from + "\"", instance->schema());
    if (!added.ok()) throw FrameError("columns: " + added.message());
  }
  host::Result<host::ColumnNaming> naming = host::nameColumns(names, instance->schema(), map);
  if (!naming.ok()) throw FrameError("the frame " + naming.status().message());
  return py::make_tuple(naming->names, naming->notes);
}

py::dict groupColumns(const HostTables& tables, const std::vector<FrameColumn>& columns, std::size_t rows,
                      py::object rowName, const std::string& mode, bool applySchema, unsigned jobs,
                      py::object convertOther, const std::vector<py::object>& missing,
                      const std::vector<std::string>& outputModes, const std::string& dateFormat,
                      const std::vector<std::string>& keep) {
  // Held to the end of the run: a close() meanwhile leaves the plug-in loaded until then.
  const std::shared_ptr<const host::PluginInstance> instance = tables.instance();
  const host::PluginInstance& plugin = *instance;
  const auto start = std::chrono::steady_clock::now();
  const ValueRules rules = valueRules(std::move(convertOther), missing, std::move(rowName));

  TextTable table = readFrameColumns(columns, rows, rules, jobs);

  std::vector<std::string> header;
  for (const TextColumn& column : table.columns) header.push_back(column.name());
  host::CsvLayout layout;
  std::string error;
  if (!layout.read(header, plugin.schema(), error)) throw FrameError("the frame " + error);
  // The date columns' texts are read as a CSV input's cells are (host/input/DateCells.h).
  if (dateFormat == "dmy") layout.setDateOrder(host::DateOrder::DayFirst);
  if (dateFormat == "mdy") layout.setDateOrder(host::DateOrder::MonthFirst);
  const SpellPlan plan = planSpells(table, mode, plugin.schema(), rules.rowName, jobs);
  // The columns of the modes met, and of those asked for (a Dask partition has the columns of
  // the whole frame).
  std::vector<std::string> shapeModes;
  std::vector<const host::SchemaMode*> schemaModes;
  for (const host::SchemaMode& schemaMode : plugin.schema().modes) {
    for (const auto* modes : {&plan.modes, &outputModes}) {
      if (std::find(modes->begin(), modes->end(), schemaMode.name) != modes->end()) {
        shapeModes.push_back(schemaMode.name);
        schemaModes.push_back(&schemaMode);
        break;
      }
    }
  }
  // Columns that no mode met reads, required fields without a column: as marrowby group says.
  const std::vector<std::string> columnWarnings =
      schemaModes.empty() ? std::vector<std::string>() : host::checkHeader(layout, schemaModes, applySchema, keep);
  AnswerShape shape = AnswerShape::of(plugin.schema(), shapeModes);
  shape.defaulted = applySchema;

  // Millions of new lists would start the cyclic collector again and again, each time walking
  // every list made so far; none of them can be part of a cycle.
  struct CollectorPause {
    bool wasEnabled = PyGC_Disable() != 0;
    ~CollectorPause() {
      if (wasEnabled) PyGC_Enable();
    }
  } pause;
  SentIds sent;
  sent.spells = &plan.spells;
  for (const FrameColumn& column : columns) {
    const bool objects = column.kind == "object" && column.values.dtype().kind() == 'O' &&
                         static_cast<std::size_t>(column.values.size()) == rows &&
                         (rows == 0 || column.values.strides(0) == static_cast<py::ssize_t>(sizeof(PyObject*)));
    if (!objects) continue;
    if (column.name == "SpellId") sent.spellIds = column.values;
    if (column.name == "Id") sent.episodeIds = column.values;
  }
  AnswerArrays arrays(shape, rows, plan.spells.size(), std::move(sent));

  SummaryTotal total;
  TableRelease texts(std::move(table), runCount(plan.spells.size()));
  GroupingInput input;
  input.table = &texts.table();
  input.release = &texts;
  input.plan = &plan;
  input.layout = &layout;
  input.rules = &tables.rules();
  input.applySchema = applySchema;
  input.plugin = &plugin.library();
  input.shape = &shape;
  input.total = &total;
  {
    const unsigned workers = jobs == 0 ? 1 : jobs;
    host::GroupingEngine engine(workers, kRunsInFlightPerJob);
    ChunkFeeder feeder(engine, input, std::size_t{workers} * kRunsInFlightPerJob);
    feeder.start();
    for (;;) {
      std::unique_ptr<host::GroupingBatch> batch;
      {
        py::gil_scoped_release release;
        batch = engine.next();
      }
      if (!batch) break;
      const auto& chunk = static_cast<const AnswerChunk&>(*batch);
      arrays.add(chunk);
      feeder.recycle(std::move(batch));
      if (PyErr_CheckSignals() != 0) throw py::error_already_set();
    }
  }
  host::GroupSummary summary = total.take();
  summary.spellsSplit = plan.repeatedSpells;
  host::RunFacts facts;
  facts.input = "DataFrame";
  facts.dataFolder = tables.tables().folder;
  facts.tables = tables.tables();
  facts.threads = jobs == 0 ? 1 : jobs;
  facts.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

  py::dict result;
  result["episodes"] = arrays.episodeColumns();
  result["spells"] = arrays.spellColumns();
  result["summary"] = host::summaryJson(summary, facts);
  result["warnings"] = plan.warnings;
  result["modes"] = plan.modes;
  result["column_warnings"] = columnWarnings;
  return result;
}

// The spells at the ends of a Dask partition: its SpellId and Group columns (as group_columns takes
// them) read into texts as group_columns reads them, and their spells found by the same rule.
// ((SpellId, mode) of the first row, the leading rows of its spell, (SpellId, mode) of the last
// row, the modes met). REQUIRES: rows > 0.
py::tuple partitionEdges(const std::vector<FrameColumn>& columns, std::size_t rows, py::object rowName,
                         const std::string& mode, py::object convertOther,
                         const std::vector<py::object>& missing) {
  if (rows == 0) throw std::invalid_argument("a partition without rows has no edges");
  const ValueRules rules = valueRules(std::move(convertOther), missing, std::move(rowName));
  const TextTable table = readFrameColumns(columns, rows, rules, 1);
  if (table.find("SpellId") == nullptr) throw FrameError("the frame has no SpellId column");
  const SpellEdges edges = spellEdges(table, mode);
  return py::make_tuple(py::make_tuple(edges.firstId, edges.firstMode), edges.lead,
                        py::make_tuple(edges.lastId, edges.lastMode), edges.modes);
}

bool continuesPartition(const std::pair<std::string, std::string>& last,
                        const std::pair<std::string, std::string>& first) {
  return continuesSpell(last.first, last.second, first.first, first.second);
}

}  // namespace

}  // namespace marrowby::python

namespace pybind11::detail {

// A column handed over as (name, kind, values, mask, list_field).
template <>
struct type_caster<marrowby::python::FrameColumn> {
  PYBIND11_TYPE_CASTER(marrowby::python::FrameColumn, const_name("FrameColumn"));
  bool load(handle source, bool) {
    if (!py::isinstance<py::tuple>(source)) return false;
    const py::tuple parts = py::reinterpret_borrow<py::tuple>(source);
    if (parts.size() != 5) return false;
    value.name = parts[0].cast<std::string>();
    value.kind = parts[1].cast<std::string>();
    value.values = py::array::ensure(parts[2]);
    if (!value.values) return false;
    value.mask = parts[3];
    value.listField = parts[4].cast<bool>();
    return value.values.ndim() == 1;
  }
};

}  // namespace pybind11::detail

PYBIND11_MODULE(_marrowby, module) {
  using namespace marrowby::python;
  module.doc() = "The Marrowby plug-in, one instance per table set, hosted through its exports.";
  py::register_exception_translator([](std::exception_ptr pointer) {
    try {
      if (pointer) std::rethrow_exception(pointer);
    } catch (const FrameError& error) {
      PyErr_SetString(PyExc_ValueError, error.what());
    }
  });
  py::class_<HostTables, std::shared_ptr<HostTables>>(module, "Tables",
                                                      "A table set prepared by a plug-in instance of its own.")
      .def("process", [](const HostTables& t, const std::string& request) {
             return answer(t, request, &marrowby::host::PluginLibrary::process);
           }, py::arg("request"))
      .def("explain", [](const HostTables& t, const std::string& request) {
             return answer(t, request, &marrowby::host::PluginLibrary::explain);
           }, py::arg("request"))
      .def("schema_text", [](const HostTables& t) { return t.instance()->library().schema(); })
      .def("identity", [](const HostTables& t) { return identityOf(t.instance()->library(), t.plugin()); })
      .def("table_set", &tableSet)
      .def("column_names", &columnNames, py::arg("names"), py::arg("columns"))
      .def("group_columns", &groupColumns, py::arg("columns"), py::arg("rows"), py::arg("row_name"),
           py::arg("mode"), py::arg("apply_schema"), py::arg("jobs"), py::arg("convert_other"),
           py::arg("missing"), py::arg("output_modes"), py::arg("date_format") = "",
           py::arg("keep") = std::vector<std::string>())
      .def("close", &HostTables::close, py::call_guard<py::gil_scoped_release>())
      .def_property_readonly("closed", &HostTables::closed);
  module.def("open_tables", &openTables, py::arg("plugin"), py::arg("folder"), py::arg("key_file"),
             py::arg("demo_tables"));
  module.def("file_identity", &fileIdentity, py::arg("path"));
  module.def("value_text", &sendableText, py::arg("value"), py::arg("convert_other"),
             py::arg("missing"));
  module.def("partition_edges", &partitionEdges, py::arg("columns"), py::arg("rows"),
             py::arg("row_name"), py::arg("mode"), py::arg("convert_other"), py::arg("missing"));
  module.def("continues_spell", &continuesPartition, py::arg("last"), py::arg("first"));
}
