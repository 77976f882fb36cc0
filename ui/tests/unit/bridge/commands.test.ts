import { describe, expect, it, vi } from "vitest";
import { publishGallery, type PublishDetails } from "../../../src/bridge/commands";
import { invokeCommand } from "../../../src/bridge/native";
import { SERVER_URL } from "../../../src/frame/constants";

vi.mock("../../../src/bridge/native", () => ({ invokeCommand: vi.fn(() => Promise.resolve(null)) }));

describe("publishGallery", () => {
  it("sends the service address first, the details in their order and the trimmed key last", async () => {
    const details: PublishDetails = {
      publicBaseUrl: "https://pub.test",
      name: "Alice",
      subtitle: null,
      date: null,
      clientReference: null,
      targetSelectionCount: 12,
      style: "aurore",
      allowTextAnnotations: false,
      allowAudioAnnotations: true,
      allowDrawingAnnotations: false,
      sourceFolder: "/photos",
      extensions: ["jpg"],
      preset: { content: { kind: "text", text: "©" }, position: "center", opacity: 1, scale: 0.2, margin: 0, maxDimension: 800 },
    };
    await publishGallery(" key\n", details);
    expect(invokeCommand).toHaveBeenCalledOnce();
    const [command, args] = vi.mocked(invokeCommand).mock.calls[0];
    expect(command).toBe("publish_gallery");
    expect(Object.entries(args ?? {})).toEqual([["serverUrl", SERVER_URL], ...Object.entries(details), ["apiKey", "key"]]);
  });
});
