// Handlers of the management routes. They only read meters and the file system, never block on a peer.
#include "platform/management/ManagementRoutes.hpp"

#include "platform/http/ErrorAnswer.hpp"
#include "platform/http/QueryParameters.hpp"
#include "platform/json/JsonObjectWriter.hpp"
#include "platform/management/HealthStatus.hpp"
#include "platform/management/JsonText.hpp"
#include "platform/management/ManagementMediaType.hpp"
#include "platform/management/MetricsDocuments.hpp"

#include <algorithm>
#include <array>

namespace quorvane::platform::management {
namespace {

using http::Request;
using http::Response;

// Builds the table of GET routes under the base path. managementRoutes adds the links document
// under both spellings of that path, then the routes of each exposed endpoint. Each handler
// settles the media type before it writes to the response, fetches its document as JSON text and
// passes both to answerJson, while refusals with 406 or 400 leave as a thrown http::ErrorStatus.
// The handlers capture copies of the functions, pointers and strings they need, so they do not
// depend on the ManagementEndpoints argument after managementRoutes returns.
struct Operation {
  std::string_view endpoint;
  // The path parameter in braces, empty for the operation without one.
  std::string_view parameter;
};

constexpr std::array<std::string_view, 3> kEndpoints = {"health", "info", "metrics"};
// The order here is the order of the links in the links document. The endpoint names must be
// spelled as in kEndpoints, since they are compared with the exposed names as plain text.
constexpr std::array<Operation, 5> kOperations = {
    {{"health", ""}, {"health", "*path"}, {"info", ""}, {"metrics", ""}, {"metrics", "requiredMetricName"}}};

std::string path(std::string_view endpoint) { return std::string(kBasePath) + "/" + std::string(endpoint); }

// Negotiated before anything else, so that a client that accepts no management type gets 406 on every
// management path alike, the empty 404s included.
std::string_view negotiated(const Request& request) {
  const std::optional<std::string_view> type = managementContentType(request);
  if (!type) throw http::ErrorStatus(406);
  return *type;
}

void answerJson(Response& response, std::string_view type, std::string body, int status = 200) {
  response.setStatus(status);
  response.setHeader("Content-Type", std::string(type));
  response.setBody(std::move(body));
}

// The request's own URL without its query and without one trailing "/".
std::string selfUrl(const Request& request, const std::string& ownHost) {
  std::string_view target = request.target();
  // The query goes first, so that the slash in "/actuator/?a=b" is at the end when the next line
  // looks for it. Without a "?" find gives npos and the whole target stays.
  target = target.substr(0, target.find('?'));
  // Both spellings of the base path thus give the same self link, and appending "/health" to it
  // makes no double slash.
  if (target.ends_with('/')) target.remove_suffix(1);
  // A target that does not begin with "/" is taken as an absolute URL that already names its host.
  // An empty one, left over from "/", still gets the host put before it.
  if (!target.starts_with('/') && !target.empty()) return std::string(target);
  const std::string host(request.header("Host").value_or(ownHost));
  return "http://" + host + std::string(target);
}

// Values given to jsonObject are finished JSON text: the address has to be quoted here, while true
// and false go in bare.
std::string link(const std::string& href) {
  const bool templated = href.find('{') != std::string::npos;
  return jsonObject({{"href", json::quotedString(href)}, {"templated", templated ? "true" : "false"}});
}

std::string linksDocument(const std::string& self, const std::vector<std::string>& exposed) {
  std::vector<std::pair<std::string, std::string>> links = {{"self", link(self)}};
  for (const Operation& operation : kOperations) {
    // An endpoint that is not exposed has no route, so a link to it would lead nowhere.
    if (std::find(exposed.begin(), exposed.end(), operation.endpoint) == exposed.end()) continue;
    const std::string endpoint(operation.endpoint);
    if (operation.parameter.empty()) {
      links.emplace_back(endpoint, link(self + "/" + endpoint));
      continue;
    }
    std::string parameterName(operation.parameter);
    // The star is dropped from the link's name only; the address below keeps it inside the braces.
    std::erase(parameterName, '*');
    links.emplace_back(endpoint + "-" + parameterName,
                       link(self + "/" + endpoint + "/{" + std::string(operation.parameter) + "}"));
  }
  return jsonObject({{"_links", jsonObject(links)}});
}

// Without a "tag" value the result is empty, which lets every meter of the name pass. Repeated
// values are all kept, and a meter must then carry each of them.
std::vector<std::pair<std::string, std::string>> tagFilters(const Request& request) {
  std::vector<std::pair<std::string, std::string>> filters;
  for (const std::string& value : http::queryValues(request.query(), "tag")) {
    std::optional<std::pair<std::string, std::string>> filter = parseTagFilter(value);
    if (!filter) throw http::ErrorStatus(400);
    filters.push_back(std::move(*filter));
  }
  return filters;
}

void addHealthRoutes(http::RouteTable& table, const ManagementEndpoints& endpoints) {
  const auto health = [statuses = endpoints.healthStatuses](Request& request, Response& response) {
    // Negotiating before statuses() runs means that a request refused with 406 does not ask the
    // health contributors.
    const std::string_view type = negotiated(request);
    // The one aggregated status decides both the body and the HTTP code, so the two cannot
    // disagree.
    const std::string status = aggregateStatus(statuses());
    json::JsonObjectWriter body;
    body.member("status", status);
    answerJson(response, type, body.text(), httpStatusFor(status));
  };
  table.add("GET", path("health"), health);
  // Components are never shown, so no path below the endpoint names anything; "/actuator/health/" is the
  // endpoint itself.
  const std::string deeper = path("health") + "/";
  table.add("GET", deeper + "{*path}", [health, deeper](Request& request, Response& response) {
    if (request.path() == deeper) return health(request, response);
    // Called only for the 406 it may throw; the type itself is not needed for an empty body.
    negotiated(request);
    response.setStatus(404);
  });
}

void addMetricsRoutes(http::RouteTable& table, const ManagementEndpoints& endpoints) {
  // The captured shared pointer keeps the registry alive for as long as the handler exists.
  table.add("GET", path("metrics"), [meters = endpoints.meters](Request& request, Response& response) {
    answerJson(response, negotiated(request), meterNamesDocument(*meters));
  });
  const std::string prefix = path("metrics") + "/";
  table.add("GET", prefix + "{requiredMetricName}",
            [meters = endpoints.meters, prefix](Request& request, Response& response) {
              const std::string_view type = negotiated(request);
              // Cuts the route's fixed part off the path: "/actuator/metrics/http.server.requests"
              // leaves "http.server.requests".
              const std::string_view name = std::string_view(request.path()).substr(prefix.size());
              // The filters are parsed as an argument, before the meter is looked up, so a
              // malformed tag gives 400 even for an unknown meter, and the 406 above comes before
              // both.
              std::optional<std::string> document = meterDocument(*meters, name, tagFilters(request));
              if (!document) return response.setStatus(404);
              answerJson(response, type, std::move(*document));
            });
}

// Compares whole names and gives "*" no meaning; the wildcard has to be resolved by
// exposedEndpoints beforehand.
bool isExposed(const ManagementEndpoints& endpoints, std::string_view name) {
  return std::find(endpoints.exposed.begin(), endpoints.exposed.end(), name) != endpoints.exposed.end();
}

}  // namespace

std::vector<std::string> exposedEndpoints(const std::vector<std::string>& include) {
  std::vector<std::string> exposed;
  // Walking the fixed list rather than `include` gives the fixed order and drops duplicates:
  // "info", "health", "info" becomes "health", "info".
  for (const std::string_view endpoint : kEndpoints) {
    const bool named = std::any_of(include.begin(), include.end(), [&](const std::string& entry) {
      return entry == "*" || entry == endpoint;
    });
    if (named) exposed.emplace_back(endpoint);
  }
  return exposed;
}

std::string exposureLine(std::size_t exposed) {
  return "Exposing " + std::to_string(exposed) + (exposed == 1 ? " endpoint" : " endpoints") +
         " beneath base path '" + std::string(kBasePath) + "'";
}

http::RouteTable managementRoutes(ManagementEndpoints endpoints) {
  http::RouteTable table(http::kManagementRouteOrder, false);
  const auto links = [exposed = endpoints.exposed, ownHost = endpoints.ownHost](Request& request,
                                                                                Response& response) {
    answerJson(response, negotiated(request), linksDocument(selfUrl(request, ownHost), exposed));
  };
  table.addInstant("GET", std::string(kBasePath), links);
  table.addInstant("GET", std::string(kBasePath) + "/", links);
  if (isExposed(endpoints, "health")) addHealthRoutes(table, endpoints);
  if (isExposed(endpoints, "info")) {
    table.addInstant("GET", path("info"), [](Request& request, Response& response) {
      answerJson(response, negotiated(request), "{}");
    });
  }
  if (isExposed(endpoints, "metrics")) addMetricsRoutes(table, endpoints);
  return table;
}

}  // namespace quorvane::platform::management
