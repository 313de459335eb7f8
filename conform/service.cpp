#include "conform/service.h"

#include <stdexcept>

namespace conform {
namespace {

// "user:SecretOfTheProxy"
constexpr char kProxyAuthorization[] = "Basic dXNlcjpTZWNyZXRPZlRoZVByb3h5";
constexpr char kControl[] = "http://control.backblazeb2.com/";
constexpr char kAuthorize[] = "http://api.backblazeb2.com/b2api/v1/b2_authorize_account";

Arguments Command(const Arguments& options, Text ca_file) {
  const std::string ca = TheSettings().folder + "/" + ca_file;
  Arguments command = {TheSettings().emulator, "--ca-file", ca, "--ca-key-file", ca + ".key"};
  command.insert(command.end(), {"--account-id", Service::kAccount, "--key", Service::kKey});
  command.insert(command.end(), {"--bucket", Service::kBucket});
  command.insert(command.end(), options.begin(), options.end());
  return command;
}

Json Parsed(Text what, const HttpAnswer& answer) {
  if (answer.status == 200) return Json::parse(answer.body);
  throw std::runtime_error(what + " answers the kit with " + std::to_string(answer.status) + ": " +
                           answer.body);
}

// As a header takes a name.
std::string PercentEncoded(Text name) {
  std::string encoded;
  for (const unsigned char byte : name) {
    char text[4];
    std::snprintf(text, sizeof text, "%%%02X", byte);
    encoded += std::isalnum(byte) != 0 || byte == '/' ? std::string(1, static_cast<char>(byte))
                                                      : std::string(text);
  }
  return encoded;
}

}  // namespace

Settings& TheSettings() {
  static Settings settings;
  return settings;
}

Service::Service(const Arguments& options, Text ca_file)
    : emulator_(Command(options, ca_file)), port_(Json::parse(emulator_.line()).at("port")) {
  const Json session =
      Parsed("authorize", Send("GET", kAuthorize, {{"Authorization", kAuthorization}}, ""));
  api_url_ = session.at("apiUrl");
  token_ = session.at("authorizationToken");
  const Json buckets = Call("b2_list_buckets", {{"accountId", kAccount}, {"bucketName", kBucket}});
  bucket_ = buckets.at("buckets").at(0).at("bucketId");
  Forget();
}

HttpAnswer Service::Send(Text method, Text url, const Headers& headers, Text body) {
  Headers all = headers;
  all.emplace_back("Proxy-Authorization", kProxyAuthorization);
  return Ask(port_, method, url, all, body);
}

Json Service::Control(Text method, Text path, Text body) {
  return Parsed(path, Send(method, kControl + path, {}, body));
}

Json Service::Call(Text call, const Json& body) {
  return Parsed(
      call, Send("POST", api_url_ + "/b2api/v1/" + call, {{"Authorization", token_}}, body.dump()));
}

void Service::Fail(Text call, int status, int times, int skip) {
  Fault({{"call", call}, {"status", status}, {"times", times}, {"skip", skip}});
}

void Service::AnswerWith(Text call, Text body, int times) {
  Fault({{"call", call}, {"status", 200}, {"body", body}, {"times", times}});
}

std::vector<Json> Service::Requests() {
  std::vector<Json> requests;
  for (Json& request : Control("GET", "requests")) {
    if (request.at("method") != "CONNECT") requests.push_back(std::move(request));
  }
  return requests;
}

Texts Service::Calls() {
  Texts calls;
  for (const Json& request : Requests()) calls.push_back(request.at("call"));
  return calls;
}

int Service::Count(Text call) { return Control("GET", "counts").at("calls").value(call, 0); }

int Service::UnfinishedFiles() { return Control("GET", "counts").at("openLargeFiles"); }

std::string Service::Put(Text name, Text text) {
  const Json target = Call("b2_get_upload_url", {{"bucketId", bucket_}});
  const Headers headers = {{"Authorization", target.at("authorizationToken")},
                           {"X-Bz-File-Name", PercentEncoded(name)},
                           {"Content-Type", "text/plain"},
                           {"X-Bz-Content-Sha1", "do_not_verify"}};
  return Parsed("upload", Send("POST", target.at("uploadUrl"), headers, text)).at("fileId");
}

Texts Service::Versions(Text name) {
  Texts ids;
  const Json body = {{"bucketId", bucket_}, {"startFileName", name}, {"maxFileCount", 1000}};
  for (const Json& file : Files("b2_list_file_versions", body)) {
    if (file.at("fileName") == name) ids.push_back(file.at("fileId"));
  }
  return ids;
}

Json Service::Files(Text call, const Json& body) { return Call(call, body).at("files"); }

Json Service::Newest(Text name) {
  return Call("b2_get_file_info", {{"fileId", Versions(name).at(0)}});
}

std::string Service::Download(Text file_id) {
  const std::string url = api_url_ + "/b2api/v1/b2_download_file_by_id?fileId=" + file_id;
  return Send("GET", url, {{"Authorization", token_}}, "").body;
}

Contents Service::Stored() {
  Contents stored;
  const Json body = {{"bucketId", bucket_}, {"maxFileCount", 1000}};
  for (const Json& file : Files("b2_list_file_names", body)) {
    stored[file.at("fileName")] = Download(file.at("fileId"));
  }
  return stored;
}

Texts Service::Names() {
  Texts names;
  const Json body = {{"bucketId", bucket_}, {"maxFileCount", 1000}};
  for (const Json& file : Files("b2_list_file_names", body)) names.push_back(file.at("fileName"));
  return names;
}

std::string Service::MakeBucket(Text name) {
  return Call("b2_create_bucket",
              {{"accountId", kAccount}, {"bucketName", name}, {"bucketType", "allPrivate"}})
      .at("bucketId");
}

std::string Header(const Json& request, Text name) {
  for (const Json& header : request.at("headers")) {
    if (header.at(0) == name) return header.at(1);
  }
  return "";
}

}  // namespace conform
