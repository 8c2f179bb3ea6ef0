#include "host/serve/ServiceCalls.h"

#include <rapidjson/reader.h>
#include <rapidjson/error/en.h>
#include <rapidjson/memorystream.h>

#include "host/serve/BearerToken.h"
#include "host/serve/JsonText.h"

namespace marrowby::host {

namespace {

struct Route {
  std::string_view path;
  Endpoint endpoint;
  const char* method;  // the one method it takes
  bool guarded;        // needs the token when the server has one
};
constexpr Route kRoutes[] = {
    {"/v1/group", Endpoint::Group, "POST", true},    {"/v1/explain", Endpoint::Explain, "POST", true},
    {"/v1/schema", Endpoint::Schema, "GET", true},   {"/v1/info", Endpoint::Info, "GET", true},
    {"/v1/tables", Endpoint::Tables, "GET", true},   {"/healthz", Endpoint::Healthz, "GET", false},
    {"/readyz", Endpoint::Readyz, "GET", false},     {"/metrics", Endpoint::Metrics, "GET", true},
    {"/", Endpoint::Page, "GET", false},
};

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::string percentDecoded(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '+') {
      out += ' ';
    } else if (text[i] == '%' && i + 2 < text.size() && hexValue(text[i + 1]) >= 0 &&
               hexValue(text[i + 2]) >= 0) {
      out += static_cast<char>(hexValue(text[i + 1]) * 16 + hexValue(text[i + 2]));
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

// The media type of a Content-Type value, in lower case, without its parameters.
std::string mediaType(std::string_view contentType) {
  std::string_view type = contentType.substr(0, contentType.find(';'));
  while (!type.empty() && type.back() == ' ') type.remove_suffix(1);
  while (!type.empty() && type.front() == ' ') type.remove_prefix(1);
  std::string out(type);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

// Reads a whole JSON text and keeps the root's "Group" when it is a text.
struct GroupCatcher : rapidjson::BaseReaderHandler<rapidjson::UTF8<>, GroupCatcher> {
  int depth = 0;
  bool groupNext = false;
  std::string group;
  bool Default() {
    groupNext = false;
    return true;
  }
  bool String(const char* text, rapidjson::SizeType length, bool) {
    if (groupNext && depth == 1) group.assign(text, length);
    groupNext = false;
    return true;
  }
  bool Key(const char* text, rapidjson::SizeType length, bool) {
    groupNext = depth == 1 && std::string_view(text, length) == "Group";
    return true;
  }
  bool StartObject() {
    groupNext = false;
    ++depth;
    return true;
  }
  bool EndObject(rapidjson::SizeType) {
    --depth;
    return true;
  }
  bool StartArray() {
    groupNext = false;
    ++depth;
    return true;
  }
  bool EndArray(rapidjson::SizeType) {
    --depth;
    return true;
  }
};

std::string identityJson(const PluginLibrary& plugin) {
  const PluginInfo info = plugin.info();
  return "{\"name\":" + jsonString(plugin.name()) +
         ",\"version_major\":" + std::to_string(plugin.versionMajor()) +
         ",\"version_minor\":" + std::to_string(plugin.versionMinor()) +
         ",\"description\":" + jsonString(plugin.description()) +
         ",\"version\":" + std::to_string(plugin.version()) +
         ",\"protocol_format\":" + jsonString(plugin.protocolFormat()) +
         ",\"kind\":" + jsonString(info.kind != nullptr ? info.kind : "") + "}";
}

}  // namespace

std::string queryParameter(std::string_view target, std::string_view name) {
  const std::size_t question = target.find('?');
  if (question == std::string_view::npos) return "";
  std::string_view query = target.substr(question + 1);
  while (!query.empty()) {
    const std::size_t amp = query.find('&');
    std::string_view pair = query.substr(0, amp);
    query = amp == std::string_view::npos ? std::string_view() : query.substr(amp + 1);
    const std::size_t equals = pair.find('=');
    if (percentDecoded(pair.substr(0, equals)) != name) continue;
    return equals == std::string_view::npos ? "" : percentDecoded(pair.substr(equals + 1));
  }
  return "";
}

ServiceCalls::ServiceCalls(const TableSetList& tables, const ServeSettings& settings,
                           const std::atomic<bool>& draining)
    : tables_(tables), settings_(settings), draining_(draining) {}

CallPlan ServiceCalls::plan(std::string_view method, std::string_view target,
                            std::string_view authorization, std::string_view contentType) const {
  CallPlan plan;
  const std::string_view path = target.substr(0, target.find('?'));
  const Route* route = nullptr;
  for (const Route& candidate : kRoutes) {
    if (candidate.path == path) route = &candidate;
  }
  if (route == nullptr) {
    plan.status = 404;
    plan.error = "no such path; the server answers POST /v1/group, POST /v1/explain, GET /v1/schema, "
                 "/v1/info, /v1/tables, /healthz, /readyz, /metrics and / (the workbench page)";
    return plan;
  }
  plan.endpoint = route->endpoint;
  if (method != route->method) {
    plan.status = 405;
    plan.allow = route->method;
    plan.error = std::string(route->path) + " takes " + route->method + " only";
    return plan;
  }
  if (route->guarded && settings_.token && !bearerMatches(authorization, *settings_.token)) {
    plan.status = 401;
    plan.error = authorization.empty() ? "this call needs the header Authorization: Bearer TOKEN"
                                       : "the bearer token is not the server's";
    return plan;
  }
  if (path.substr(0, 4) == "/v1/") {
    const std::string name = queryParameter(target, "tables");
    plan.tables = tables_.find(name);
    if (plan.tables == nullptr) {
      plan.status = 404;
      plan.error = "no table set named '" + name + "'; the server has " + tables_.names();
      return plan;
    }
  }
  if (plan.endpoint == Endpoint::Group || plan.endpoint == Endpoint::Explain) {
    const std::string type = mediaType(contentType);
    plan.lines = type == "application/x-ndjson" || type == "application/jsonl" ||
                 type == "application/jsonlines";
  }
  return plan;
}

CallReply ServiceCalls::error(unsigned status, std::string_view message) {
  CallReply reply;
  reply.status = status;
  reply.body = jsonError(message);
  return reply;
}

CallReply ServiceCalls::refusal(const CallPlan& plan) {
  CallReply reply = error(plan.status, plan.error);
  reply.unauthorized = plan.status == 401;
  reply.allow = plan.allow;
  return reply;
}

CallReply ServiceCalls::answer(const CallPlan& plan, std::string& body, const ServeMetrics& metrics) const {
  CallReply reply;
  switch (plan.endpoint) {
    case Endpoint::Group:
    case Endpoint::Explain:
      return groupOne(plan, body);
    case Endpoint::Schema:
      reply.body = plan.tables->schema;
      return reply;
    case Endpoint::Info:
      reply.body = identityJson(*plan.tables->plugin);
      return reply;
    case Endpoint::Tables:
      reply.body = tables_.json();
      return reply;
    case Endpoint::Healthz:
      reply.body = "{\"status\":\"alive\"}";
      return reply;
    case Endpoint::Readyz:
      if (draining_.load()) return error(503, "the server is draining: it answers the calls in flight and stops");
      reply.body = "{\"status\":\"ready\"}";
      return reply;
    case Endpoint::Metrics:
      reply.contentType = "text/plain; version=0.0.4; charset=utf-8";
      reply.body = metrics.text();
      return reply;
    case Endpoint::Page:
      reply.contentType = "text/html; charset=utf-8";
      reply.body = page_.html();
      reply.page = true;
      return reply;
    case Endpoint::Other:
      break;
  }
  return error(404, "no such path");
}

CallReply ServiceCalls::groupOne(const CallPlan& plan, std::string& body) const {
  GroupCatcher catcher;
  rapidjson::Reader reader;
  rapidjson::MemoryStream stream(body.data(), body.size());
  const rapidjson::ParseResult parsed = reader.Parse<rapidjson::kParseDefaultFlags>(stream, catcher);
  if (parsed.IsError()) {
    CallReply refused = error(400, body.empty()
                                       ? std::string("the body is empty: send one request as JSON, or JSON lines "
                                                     "with Content-Type: application/x-ndjson")
                                       : "the body is not one JSON text: " +
                                             std::string(rapidjson::GetParseError_En(parsed.Code())) +
                                             " (at byte " + std::to_string(parsed.Offset()) + ")" +
                                             // One request followed by more: JSON lines sent as one.
                                             (parsed.Code() == rapidjson::kParseErrorDocumentRootNotSingular
                                                  ? "; JSON lines go with Content-Type: application/x-ndjson"
                                                  : ""));
    return refused;
  }
  CallReply reply;
  reply.mode = modeLabelOf(catcher.group);
  thread_local std::vector<char> buffer(64 * 1024);
  const PluginLibrary& plugin = *plan.tables->plugin;
  const std::size_t size = plan.endpoint == Endpoint::Explain ? plugin.explain(body.c_str(), buffer)
                                                              : plugin.process(body.c_str(), buffer);
  reply.body.assign(buffer.data(), size);
  return reply;
}

void ServiceCalls::groupLine(const ServedTables& tables, bool explain, const char* request,
                             std::vector<char>& buffer, std::string& out) {
  const std::size_t size = explain ? tables.plugin->explain(request, buffer) : tables.plugin->process(request, buffer);
  out.append(buffer.data(), size);
  out += '\n';
}

}  // namespace marrowby::host
