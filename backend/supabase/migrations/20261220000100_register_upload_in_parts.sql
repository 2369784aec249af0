-- A register of half a million starred accounts went up in one request of
-- 6.7 to 8.1 s on a quiet server, at the edge of the 8 s statement limit
-- (a loaded one cancelled it with a 500 and stored nothing), and all that
-- time it held the reservation table's clock row, so every device booking a
-- number waited for it.
--
-- The program now sends a big register's starred accounts in parts: each
-- part but the last through upload_register_part, one request and one
-- transaction each, and then upload_register with the last part, the
-- ranges and the same upload id. A part reserves its accounts at once.
-- Starred accounts are accounts already given out, so the parts kept from
-- an upload that stopped before its end only keep those numbers from being
-- booked again; the branch's ranges change with the last call alone, and
-- sending the file again finishes it. The last call's summary counts the
-- parts that the same caller sent under the same upload id for the same
-- branch and side, and forgets them.
--
-- One call takes at most 100,000 starred accounts: more is refused with a
-- text of its own before anything is stored, where it used to run into the
-- statement limit.

create table private.register_parts (
  upload_id  text        not null,
  created_by uuid        not null,
  branch_id  text        not null,
  overruns   integer     not null,
  starred    integer     not null,
  reserved   integer     not null,
  created_at timestamptz not null default now()
);
create index register_parts_upload on private.register_parts (upload_id);
alter table private.register_parts enable row level security;

create function private.check_upload_part(upload text, branch text, starred text[]) returns void
language plpgsql stable security definer set search_path = '' as $$
begin
  if upload is not null
     and upload !~ '^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$' then
    raise exception using errcode = '22023', message = 'ملف السجلات غير صحيح';
  end if;
  if not exists (select 1 from public.branches where id = branch) then
    raise exception using errcode = '22023', message = 'الفرع غير موجود';
  end if;
  if cardinality(starred) > 100000 then
    raise exception using errcode = '22023',
      message = 'الحسابات المعلَّمة في الطلب الواحد أكثر من 100,000 — حدِّث البرنامج ليرفعها على دفعات';
  end if;
end $$;

revoke execute on function private.check_upload_part(text, text, text[]) from public;

create function public.upload_register_part(p_upload text, p_branch text, p_overruns integer, p_starred jsonb)
returns jsonb
language plpgsql volatile security definer set search_path = '' as $$
declare
  ov integer := case when p_overruns = 1 then 1 else 0 end;
  starred text[];
  reserved integer;
begin
  perform private.require_role(array['sysadmin']);
  if p_upload is null then
    raise exception using errcode = '22023', message = 'ملف السجلات غير صحيح';
  end if;
  starred := private.json_texts(p_starred);
  perform private.check_upload_part(p_upload, p_branch, starred);
  reserved := private.reserve_uploaded(p_branch, ov, starred);
  insert into private.register_parts (upload_id, created_by, branch_id, overruns, starred, reserved)
  values (p_upload, auth.uid(), p_branch, ov, cardinality(starred), reserved);
  return jsonb_build_object('starred', cardinality(starred), 'reserved_new', reserved);
end $$;

revoke execute on function public.upload_register_part(text, text, integer, jsonb) from public, anon;
grant execute on function public.upload_register_part(text, text, integer, jsonb) to authenticated;

drop function public.upload_register(text, integer, text, jsonb, jsonb);

create function public.upload_register(p_branch text, p_overruns integer, p_file text, p_ranges jsonb, p_starred jsonb,
                                       p_upload text default null) returns jsonb
language plpgsql volatile security definer set search_path = '' as $$
declare
  upload uuid := gen_random_uuid();
  stamp text := private.utc_text(now());
  ov integer := case when p_overruns = 1 then 1 else 0 end;
  starred text[];
  numbers bigint;
  ranges integer;
  strays bigint;
  reserved integer;
  parts_starred bigint := 0;
  parts_reserved bigint := 0;
  summary jsonb;
begin
  perform private.require_role(array['sysadmin']);
  starred := private.json_texts(p_starred);
  perform private.check_upload_part(p_upload, p_branch, starred);
  if p_ranges is null or jsonb_typeof(p_ranges) <> 'array' then
    raise exception using errcode = '22023', message = 'ملف السجلات غير صحيح';
  end if;
  create temporary table if not exists pg_temp.upload_ranges (prefix text, from_serial bigint, to_serial bigint, stray integer) on commit drop;
  truncate pg_temp.upload_ranges;
  begin
    insert into pg_temp.upload_ranges
    select r->>'prefix', (r->>'from')::bigint, (r->>'to')::bigint,
           case when (r->'stray') = 'true'::jsonb or (r->'stray') = '1'::jsonb then 1 else 0 end
    from jsonb_array_elements(p_ranges) r;
  exception when others then
    raise exception using errcode = '22023', message = 'ملف السجلات غير صحيح';
  end;
  if exists (select 1 from pg_temp.upload_ranges
             where prefix is null or prefix !~ '^[0-9]{6}$' or from_serial is null or to_serial is null
                or from_serial < 0 or to_serial > 99999 or from_serial > to_serial) then
    raise exception using errcode = '22023', message = 'ملف السجلات غير صحيح';
  end if;

  -- The file replaces the branch's earlier ranges of its own registers. A
  -- stray number of another register only adds to that register where no
  -- live range holds it yet: it must not wipe a register uploaded on its own.
  update public.account_ranges a set deleted = true, updated_at = stamp
   where a.branch_id = p_branch and a.overruns = ov and not a.deleted
     and a.prefix in (select prefix from pg_temp.upload_ranges where stray = 0);
  insert into public.account_ranges (id, overruns, prefix, from_serial, to_serial, stray, upload_id, created_at, updated_at, branch_id)
  select gen_random_uuid()::text, ov, u.prefix, u.from_serial, u.to_serial, u.stray, upload::text, stamp, stamp, p_branch
  from pg_temp.upload_ranges u
  where u.stray = 0
     or not exists (select 1 from public.account_ranges a
                    where a.branch_id = p_branch and a.overruns = ov and not a.deleted and a.prefix = u.prefix
                      and a.from_serial <= u.from_serial and a.to_serial >= u.to_serial);

  select coalesce(sum(to_serial - from_serial + 1), 0), count(*) filter (where stray = 0),
         coalesce(sum(to_serial - from_serial + 1) filter (where stray = 1), 0)
    into numbers, ranges, strays
  from pg_temp.upload_ranges;
  reserved := private.reserve_uploaded(p_branch, ov, starred);

  if p_upload is not null then
    with done as (
      delete from private.register_parts p
       where p.upload_id = p_upload and p.created_by = auth.uid() and p.branch_id = p_branch and p.overruns = ov
      returning p.starred, p.reserved)
    select coalesce(sum(d.starred), 0), coalesce(sum(d.reserved), 0) into parts_starred, parts_reserved from done d;
  end if;
  -- Parts of uploads that never sent their last call are kept a day.
  delete from private.register_parts p where p.created_at < now() - interval '1 day';

  summary := jsonb_build_object('numbers', numbers, 'ranges', ranges, 'starred', cardinality(starred) + parts_starred,
                                'reserved_new', reserved + parts_reserved, 'strays', strays);
  insert into public.account_uploads (id, branch_id, kind, overruns, file_name, summary, created_by)
  values (upload, p_branch, 'register', ov, coalesce(p_file, ''), summary, auth.uid());
  return summary;
end $$;

revoke execute on function public.upload_register(text, integer, text, jsonb, jsonb, text) from public, anon;
grant execute on function public.upload_register(text, integer, text, jsonb, jsonb, text) to authenticated;
