#include "commands/handlers.hpp"

namespace quillmere::handlers {

Reply precheck_export_conflicts(const CommandContext& context) { return not_built(context); }

Reply precheck_annotation_conflicts(const CommandContext& context) { return not_built(context); }

Reply fetch_selections(const CommandContext& context) { return not_built(context); }

Reply fetch_annotated_photos(const CommandContext& context) { return not_built(context); }

Reply export_selected(const CommandContext& context) { return not_built(context); }

Reply download_annotations(const CommandContext& context) { return not_built(context); }

}  // namespace quillmere::handlers
