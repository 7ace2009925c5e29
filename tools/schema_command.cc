#include "schema_command.h"

#include <iostream>

#include <CLI/CLI.hpp>
#include <rapidjson/document.h>
#include <rapidjson/prettywriter.h>
#include <rapidjson/stringbuffer.h>

#include "plugin_library.h"
#include "prepare_outcome.h"
#include "prepared_plugin.h"

namespace tessel::tools {

CLI::App* SchemaCommand::Declare(CLI::App* tessel) {
  CLI::App* command = AddCommand(tessel, "schema");
  AddValueOption(command, "--data", &data_);
  command->add_flag("--pretty", pretty_);
  command->add_flag(std::string("--") + kAllowDamagedFlag, allow_damaged_);
  command->add_option("words", words_);
  return command;
}

int SchemaCommand::Run(const WordProblem& problem, const HostOptions& host) {
  if (!problem.ok()) {
    std::cerr << "tessel schema: " << WordProblemText(problem) << "\n";
    return 2;
  }
  if (!words_.empty()) {
    std::cerr << "tessel schema: unexpected argument\n";
    return 2;
  }
  PluginLibrary plugin;
  if (!OpenPreparedPluginForCommand(host.plugin_path, data_, allow_damaged_, &plugin)) return 1;
  std::vector<char> buffer(64 * 1024);
  std::size_t length = plugin.CallGrowing(
      buffer, [&](char* out, std::size_t capacity) { return plugin.GetSchema(out, capacity); });
  std::string text(buffer.data(), length);
  if (pretty_) {
    rapidjson::Document document;
    // Iterative, as every parse of the host; the writing recurses only as deep as the schema's
    // own fixed shape.
    document.Parse<rapidjson::kParseIterativeFlag>(text.c_str());
    rapidjson::StringBuffer pretty;
    rapidjson::PrettyWriter<rapidjson::StringBuffer> writer(pretty);
    writer.SetIndent(' ', 2);
    document.Accept(writer);
    text = pretty.GetString();
  }
  std::cout << text << "\n";
  return 0;
}

}  // namespace tessel::tools
