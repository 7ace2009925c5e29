import json
import threading
import warnings

import pytest

import tessel


@pytest.fixture(scope="module")
def grouper(plugin_path, sample_dir):
    return tessel.Grouper(data=sample_dir, plugin=plugin_path)


def test_examples_answer_as_tessel_group_does(grouper, examples, tessel_command):
    assert examples
    for path in examples:
        expected = tessel_command("group", "--jobs", "1", "--quiet", path)
        assert expected.returncode == 0, expected.stderr
        with open(path, "rb") as lines:
            answers = list(grouper.group_lines(lines))
        assert answers == expected.stdout.splitlines(), path.name


def test_group_takes_a_dict_or_text_and_answers_a_dict(grouper, examples):
    line = examples[0].read_text().splitlines()[0]
    from_text = grouper.group(line)
    assert from_text == grouper.group(json.loads(line))
    assert "Success" in from_text


@pytest.mark.parametrize("line", ["", "   ", "not json", "[1,2]", '{"Group":"APC"}\0junk'])
def test_what_is_not_a_request_is_answered_empty(grouper, line):
    assert grouper.group_text(line) == "{}"


def test_info_and_schema(grouper):
    info = grouper.info
    assert info["name"] and info["version"]
    schema = grouper.schema
    assert isinstance(schema, dict) and schema


def test_threads_share_the_one_plug_in_safely(grouper, examples):
    lines = [l for p in examples for l in p.read_text().splitlines()]
    expected = [grouper.group_text(l) for l in lines]
    results = [None] * 6

    def work(k):
        results[k] = [grouper.group_text(l) for l in lines]

    threads = [threading.Thread(target=work, args=(k,)) for k in range(6)]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    assert all(r == expected for r in results)


def test_an_answer_larger_than_the_first_buffer_comes_whole(grouper):
    episodes = [{"Id": str(i), "RenalMod": "HD", "RenalSite": "HOSP", "Age": "45"}
                for i in range(3000)]
    answer = grouper.group({"Group": "NRD", "Spell": {"Id": "BIG", "Episodes": episodes}})
    assert len(answer["Episodes"]) == 3000


def test_a_folder_without_tables_is_refused_with_the_plug_ins_reason(plugin_path, tmp_path):
    with pytest.raises(tessel.PreparationError) as raised:
        tessel.Grouper(data=str(tmp_path), plugin=plugin_path)
    assert str(tmp_path) in str(raised.value)


def test_a_missing_plug_in_is_named(tmp_path):
    with pytest.raises(FileNotFoundError) as raised:
        tessel.Grouper(plugin=str(tmp_path / "libtessel.so"))
    assert "libtessel.so" in str(raised.value)
