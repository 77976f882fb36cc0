/*
 * Folder listing: reads folder and extensions, lists the matching images and answers their encoded
 * list or the listing's AppError.
 */
#include "commands/handlers.hpp"
#include "publish/folder_listing.hpp"

namespace quillmere::handlers {

Reply list_images(const CommandContext& context) {
  auto folder = context.args.text("folder");
  if (!folder) return folder.error().reply();
  auto extensions = context.args.text_list("extensions");
  // extensions is checked only after folder succeeded, so the folder error wins when both are bad.
  if (!extensions) return extensions.error().reply();
  auto images = quillmere::list_images(std::move(*folder), *extensions);
  if (!images) return Reply::error(std::move(images.error()));
  return Reply::resolve(encode_folder_images(*images));
}

}  // namespace quillmere::handlers
